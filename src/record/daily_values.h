// Reading the daily-values file into the calendar grid.
#pragma once

#include <cstdint>
#include <string>

#include "text/console.h"
#include "record/daily_flow_grid.h"
#include "text/reading.h"

namespace kesp {

inline constexpr std::size_t DATA_LINE_LENGTH = 180;

// The values of a data line of the usual shape that the record keeps, as a
// free-form read of the line gives them (its agency and site are not kept).
struct PlainDataLine {
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
    bool flowGiven = false;   // false: a null flow, the flow left as it was
    float flow = 0.0f;
};

// Reads data lines of the usual shape: agency, site, year, month and day, each a
// plain value (no blanks, quotes, stars or slashes) followed by one tab, hyphen
// or comma, then the flow: a plain number, or nothing before the next tab, hyphen
// or comma. `read` gives true with the values when the line has that shape, and
// false for any other line, which the general free-form read then takes. Most
// lines of a record take this way, which reads a line in one pass. The lines of a
// record repeat their agency, site, year and month: the reader keeps the start of
// the line before through its month, and a line that begins with the same
// characters has the same four values.
class PlainDataLineReader {
public:
    bool read(std::string_view line, PlainDataLine& values);

private:
    bool startsWithPrefix(const char* line) const;
    char prefix_[64];
    std::size_t prefixLength_ = 0;  // 0: nothing kept
    std::int32_t year_ = 0;
    std::int32_t month_ = 0;
};

struct RecordYears {
    std::int32_t first = 0;  // year of the first data line stored
    std::int32_t last = 0;   // year of the last data line stored
};

// Reads the record from the lines of `file` into the grid, writes the year lines
// and marks the nonexistent dates. Ends the run when no data line could be stored.
Outcome readDailyValues(Console& console, LineSource& file, DailyFlowGrid& grid, RecordYears& years);

// Echoes the name, opens the file named by the first 16 characters typed (trailing
// blanks dropped) and reads it as above.
Outcome readDailyValuesFile(Console& console, const std::string& streamflowFileName, DailyFlowGrid& grid,
                            RecordYears& years);

}  // namespace kesp
