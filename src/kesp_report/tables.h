// The CSV tables of a repeated run: one per result of kesp, one of its days and one of the cautions that the record gives.
#pragma once

#include <string>
#include <vector>

#include "kesp_report/context.h"
#include "kesp_report/reproduce.h"

namespace kesp {

struct NamedText {
    std::string name;
    std::string content;
};

// The files kesp-report writes, in the order it writes them: the tables, then the page.
inline constexpr const char* KESP_REPORT_FILE_NAMES[] = {"kesp-peaks.csv",       "kesp-days.csv",
                                                         "kesp-months.csv",      "kesp-quarters.csv",
                                                         "kesp-water-years.csv", "kesp-summary.csv",
                                                         "kesp-cautions.csv",    "kesp-report.html"};
inline constexpr std::size_t KESP_REPORT_TABLES = 7;  // the tables among them
inline constexpr const char* KESP_REPORT_PAGE_NAME = KESP_REPORT_FILE_NAMES[KESP_REPORT_TABLES];

// The tables: kesp-peaks.csv, kesp-days.csv, kesp-months.csv, kesp-quarters.csv,
// kesp-water-years.csv, kesp-summary.csv and kesp-cautions.csv.
std::vector<NamedText> csvTables(const ReproducedRun& run, const RunContext& context);

}  // namespace kesp
