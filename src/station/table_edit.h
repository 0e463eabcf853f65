// Editing the tables that kesp reads, "station.txt" and "index.txt": 10 header
// lines, then one line per daily-values file with its name in columns 1-12 and a
// value field in columns 13-20. A pure function of the file's text.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "station/station_table.h"
#include "text/run_failure.h"

namespace kesp {

// A name or value that the table cannot hold; the text says why.
class TableEditError : public RunFailure {
public:
    using RunFailure::RunFailure;
};

// The ten lines that begin a new table (without line ends).
using TableHeading = std::array<std::string_view, STATION_TABLE_HEADER_LINES>;

inline constexpr TableHeading STATION_TABLE_HEADING = {
    "Drainage area of each daily-values file, square miles.",
    "One line per daily-values file: columns 1-12 the file name as typed,",
    "columns 13-20 the drainage area.",
    "",
    "",
    "",
    "",
    "",
    "",
    "FILE NAME   AREA    ",
};

inline constexpr TableHeading INDEX_TABLE_HEADING = {
    "Recession index of each daily-values file, days per log cycle.",
    "One line per daily-values file: columns 1-12 the file name as typed,",
    "columns 13-20 the recession index; without a decimal point the last",
    "two digits are hundredths (4500 means 45.00).",
    "",
    "",
    "",
    "",
    "",
    "FILE NAME   INDEX   ",
};

// The text of the table with `valueField` (exactly STATION_VALUE_COLUMNS characters)
// as the value of the daily-values file `name`:
// - the first line after the header whose columns 1-12 (blank-padded) equal the
//   name blank-padded to 12 has its columns 1-20 replaced; what it had after
//   column 20 and its line end stay;
// - when there is none, a line is added at the end, after a line end where the
//   last line has none, ended in the file's line-end style (that of its last line
//   end; CR LF when it has none); a file of fewer than 10 lines is first padded
//   with blank lines to 10;
// - `existing` nullopt (no file yet): the heading, then the line, all in CR LF.
// Throws TableEditError for a name that kesp could never match (empty, longer
// than 12 characters, or holding a control character) and a field that is not 8
// characters without control characters.
std::string withTableEntry(std::optional<std::string_view> existing, std::string_view name, std::string_view valueField,
                           const TableHeading& heading);

// `value` as a value field: right-aligned in its STATION_VALUE_COLUMNS columns with
// a decimal point (so that no decimals are implied) and the most decimals that fit,
// from `mostDecimals` down to `leastDecimals`, rounded as to_chars rounds; nullopt
// when it does not fit with the least, or is not finite.
std::optional<std::string> tableValueField(double value, int mostDecimals, int leastDecimals);

}  // namespace kesp
