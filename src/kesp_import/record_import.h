// A daily record brought into kesp's daily-values layout: an agency-style
// daily-values file (whatever its flow fields hold) or a delimited table with a
// date column and a flow column, made into the file kesp reads, flows in cfs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kesp_import/dates.h"
#include "kesp_import/flows.h"

namespace kesp {

inline constexpr std::string_view IMPORT_VERSION = "kesp-import " KESP_VERSION;

struct ImportSettings {
    std::optional<std::string> dateColumn;  // by name; otherwise found
    std::optional<std::string> flowColumn;
    std::optional<FlowUnit> unit;     // otherwise from the flow column's name
    std::optional<std::string> site;  // otherwise the agency file's, or 00000000
    std::optional<char> delimiter;    // otherwise detected
    DateOrder dateOrder = DateOrder::Detect;
};

// Dates counted, and the earliest of them.
struct DayTally {
    std::int64_t count = 0;
    CalendarDate first{};
    void add(const CalendarDate& date) {
        if (count++ == 0 || date < first) first = date;
    }
};

struct ImportReport {
    DayTally noFlow;                                                // days written without a flow
    std::vector<std::pair<std::string, std::int64_t>> noFlowKinds;  // most frequent first
    DayTally duplicates;                                            // lines replaced by a later one of their date
    DayTally outsideYears;                                          // lines dated outside 1891-2040, skipped
    std::vector<std::string> warnings;
};

struct ImportedRecord {
    std::string text;  // the daily-values file
    std::int64_t days = 0;
    CalendarDate first{};
    CalendarDate last{};
    ImportReport report;
};

// The daily-values file of the record in `input`: three comment lines, the heading
// and format lines, then one line per date in calendar order, "XX", the site, the
// date and the flow in cfs (empty for a day without one), an empty code field;
// lines end in LF. `fileName` is named in the comment and in errors
// (ImportError: "<fileName>, line N: ...").
ImportedRecord importRecord(std::string_view input, std::string_view fileName, const ImportSettings& settings);

// "N days, FIRST to LAST".
std::string extentText(const ImportedRecord& record);

// A site number as kesp reads it: one value of at most 15 letters, digits, points
// or underscores, which none of its separators (blanks, tabs, hyphens, commas,
// slashes) or quotes split.
bool isKespSite(std::string_view site);

// What the report says, a line each (without the program's name): the days without
// a flow by kind, the duplicate dates, the dates outside kesp's years, the warnings.
std::vector<std::string> reportLines(const ImportReport& report);

}  // namespace kesp
