// "kesppek.txt": the run's settings and one row per counted peak.
#pragma once

#include <ostream>

#include "analysis/peak_table.h"
#include "driver/run_settings.h"
#include "record/day_series.h"

namespace kesp {

void writePeakReport(std::ostream& file, const RunSettings& settings, const PeakTable& peaks, const DaySeries& series);

}  // namespace kesp
