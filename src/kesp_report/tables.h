// The CSV tables of a repeated run, one per result of kesp and one of its days.
#pragma once

#include <string>
#include <vector>

#include "kesp_report/reproduce.h"

namespace kesp {

struct NamedText {
    std::string name;
    std::string content;
};

// The files kesp-report writes, in the order it writes them.
inline constexpr const char* KESP_REPORT_FILE_NAMES[] = {"kesp-peaks.csv",       "kesp-days.csv",
                                                         "kesp-months.csv",      "kesp-quarters.csv",
                                                         "kesp-water-years.csv", "kesp-summary.csv",
                                                         "kesp-report.html"};

// The first six of them: kesp-peaks.csv, kesp-days.csv, kesp-months.csv,
// kesp-quarters.csv, kesp-water-years.csv and kesp-summary.csv.
std::vector<NamedText> csvTables(const ReproducedRun& run);

}  // namespace kesp
