// The table shared by "station.txt" and "index.txt": 10 header lines, then one
// line per daily-values file with its name in columns 1-12 and a value field in
// columns 13-20.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/layout.h"
#include "text/reading.h"

namespace kesp {

inline constexpr const char* STATION_FILE_NAME = "station.txt";
inline constexpr const char* INDEX_FILE_NAME = "index.txt";

// The columns of the table.
inline constexpr int STATION_TABLE_HEADER_LINES = 10;
inline constexpr std::size_t STATION_NAME_COLUMNS = 12;  // columns 1-12: the daily-values file's name
inline constexpr std::size_t STATION_VALUE_COLUMNS = 8;  // columns 13-20: the value
// The value fields of the two files: an area read as written (a whole number
// without a point), an index with two implied decimals.
inline constexpr Layout STATION_AREA_LINE("(A12, F8.0)");
inline constexpr Layout STATION_INDEX_LINE("(A12, F8.2)");
static_assert(STATION_AREA_LINE.descriptors()[0].width == STATION_NAME_COLUMNS &&
              STATION_AREA_LINE.descriptors()[1].width == STATION_VALUE_COLUMNS &&
              STATION_INDEX_LINE.descriptors()[0].width == STATION_NAME_COLUMNS &&
              STATION_INDEX_LINE.descriptors()[1].width == STATION_VALUE_COLUMNS);

// The line of the table that names the streamflow file.
struct StationLine {
    std::string name;       // columns 1-12 and 4 blanks
    float value = 0.0f;     // the value field as the layout reads it
    std::string field;      // the text of columns 13-20, as far as the line has them
    std::int64_t line = 0;  // its line number in the file
};

// Reads the lines of `source` in `layout` (A12 and one F field) until the name of a
// line, padded to 16 characters, equals `streamflowFileName`. The value of every
// line is read before its name is compared. The end of the file ends the run with
// an input error naming the streamflow file that was looked for, and a line that
// would have matched but for letter case or leading blanks.
StationLine findStationLine(LineSource& source, const Layout& layout, const std::string& streamflowFileName);

// What is doubtful about the value field of a table line that does not hold one
// plain number, for a warning naming `name`, the value read and its `unit`; empty
// when it holds one.
std::string describeValueField(std::string_view field, std::string_view name, float value, std::string_view unit);

}  // namespace kesp
