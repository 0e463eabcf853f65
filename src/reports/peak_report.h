// "kesppek.txt": the run's settings and one row per counted peak.
#pragma once

#include <iterator>
#include <ostream>
#include <string_view>

#include "analysis/peak_table.h"
#include "reports/report_settings.h"
#include "record/day_series.h"
#include "text/layout.h"

namespace kesp {

// The layout of a peak row and the heading name of each of its fields.
inline constexpr Layout PEAK_ROW_LAYOUT("(3I5, 2F8.2, F7.1, 3F7.3, F8.3, 2F7.3, I6, I4)");
inline constexpr std::string_view PEAK_ROW_FIELDS[] = {"TP", "TS", "TE", "TA",   "TBC",  "QP",   "QA",
                                                       "QB", "QC", "C",  "DELQ", "RECH", "YEAR", "MON"};
static_assert(std::size(PEAK_ROW_FIELDS) == PEAK_ROW_LAYOUT.descriptors().size());

// The rows of the peaks alone, as the file has them after its heading.
void writePeakRows(std::ostream& file, const PeakTable& peaks, const DaySeries& series);

void writePeakReport(std::ostream& file, const ReportSettings& settings, const PeakTable& peaks, const DaySeries& series);

}  // namespace kesp
