// The line of this run in the cumulative summary file "kespsum.txt".
#pragma once

#include <ostream>

#include "analysis/peak_table.h"
#include "analysis/run_settings.h"
#include "record/day_series.h"

namespace kesp {

// Mean recharge per year over the period, inches.
float meanYearlyRecharge(float totalRecharge, std::int32_t startYear, std::int32_t endYear);

// The run's line: its results when the period is complete, or the note that it is not.
void writeSummaryReport(std::ostream& file, const ReportSettings& settings, const DaySeries& series,
                        const PeakTable& peaks);

}  // namespace kesp
