// The table of complete and incomplete months shown after the record is read.
#pragma once

#include <cstdint>

#include "text/console.h"
#include "record/daily_flow_grid.h"

namespace kesp {

// One mark per year slot and month: '.' complete, 'X' incomplete, '\0' no mark
// (a slot outside the years of the record).
class CompletenessMarks {
public:
    CompletenessMarks();
    char& at(int slot, int month) { return marks_[slot][month]; }
    char at(int slot, int month) const { return marks_[slot][month]; }

private:
    char marks_[YEAR_SLOTS + 1][13];
};

// Marks every month of the years firstYear to lastYear and writes the table.
void printCompletenessTable(Console& console, const DailyFlowGrid& grid, std::int32_t firstYear,
                            std::int32_t lastYear, CompletenessMarks& marks);

}  // namespace kesp
