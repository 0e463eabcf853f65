// Reading the daily-values file into the calendar grid.
#pragma once

#include <cstdint>
#include <string>

#include "driver/console.h"
#include "record/daily_flow_grid.h"
#include "text/reading.h"

namespace kesp {

inline constexpr std::size_t DATA_LINE_LENGTH = 180;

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
