// Reading the daily-values file into the calendar grid.
#pragma once

#include <cstdint>
#include <string>

#include "record/daily_flow_grid.h"
#include "text/end_reason.h"
#include "text/input_file.h"
#include "text/line_source.h"

namespace kesp {

inline constexpr std::size_t DATA_LINE_LENGTH = 180;

struct RecordYears {
    std::int32_t first = 0;  // year of the first data line stored
    std::int32_t last = 0;   // year of the last data line stored
};

// What the reading of a record found besides the flows it stored in the grid.
struct RecordReading {
    RecordYears years;
    std::int64_t storedLines = 0;
    std::int64_t skippedLines = 0;  // dated outside 1891 to 2040, or with a month or day out of range
    // The file line of a blank or short line that ended the record while data lines
    // follow it (0 when none does).
    std::int64_t endingLine = 0;
    EndReason end() const { return storedLines == 0 ? EndReason::NoDailyValues : EndReason::None; }
};

// The first and last day with data of the record's years in the grid: day numbers
// (dayNumber), when any has data.
struct RecordSpan {
    bool any = false;
    std::int32_t firstDay = 0;
    std::int32_t lastDay = 0;
};
RecordSpan recordSpan(const DailyFlowGrid& grid, RecordYears years);

// Reads the record from the lines of `file` into the grid and, when it holds
// values, marks the nonexistent dates of its years. Unreadable input is an
// InputError.
RecordReading readDailyValues(LineSource& file, DailyFlowGrid& grid);

// Opens the file `path` and reads it as above; a file that does not exist is an
// InputError, and is created empty when `missing` says so. A `watcher` is given
// the whole file's text as it is read, to its end.
RecordReading readDailyValuesFile(const std::string& path, DailyFlowGrid& grid,
                                  MissingInput missing = MissingInput::CreateEmpty, TextWatcher* watcher = nullptr);

}  // namespace kesp
