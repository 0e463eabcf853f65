// "kesppek.txt": the run's settings and one row per counted peak.
#pragma once

#include <ostream>

#include "analysis/peak_table.h"
#include "reports/report_settings.h"
#include "record/day_series.h"

namespace kesp {

// The rows of the peaks alone, as the file has them after its heading.
void writePeakRows(std::ostream& file, const PeakTable& peaks, const DaySeries& series);

void writePeakReport(std::ostream& file, const ReportSettings& settings, const PeakTable& peaks, const DaySeries& series);

}  // namespace kesp
