// kesp-index's tables, RFC 4180 CSV as kesp-report writes them: one row per
// candidate segment, and one row for the study.
#pragma once

#include <string>

#include "kesp_index/study.h"
#include "station/station_table.h"

namespace kesp {

// The files kesp-index writes, in the order it writes them; index.txt only when asked.
inline constexpr const char* KESP_INDEX_FILE_NAMES[] = {"kesp-index-segments.csv", "kesp-index-summary.csv",
                                                        "kesp-index.html", INDEX_FILE_NAME};

// kesp-index-segments.csv: peak_date, start_date and end_date (the first and last
// day kept), days_kept, days_dropped, first_flow_cfs, last_flow_cfs,
// mean_flow_cfs (the mean of log Q over the days kept, as a flow),
// k_days_per_log_cycle, k_standard_error_days_per_log_cycle, accepted, reason.
std::string segmentsCsv(const IndexStudy& study);

// kesp-index-summary.csv: the file, the period, K and its interquartile range, the
// segments accepted and rejected, and the settings of the rules.
std::string summaryCsv(const IndexStudy& study);

}  // namespace kesp
