// Which months of the record have a flow for each of their days.
#pragma once

#include <cstdint>

#include "record/daily_flow_grid.h"

namespace kesp {

inline constexpr char COMPLETE_MONTH = '.';
inline constexpr char INCOMPLETE_MONTH = 'X';

// One mark per year slot and month: COMPLETE_MONTH, INCOMPLETE_MONTH, or '\0' for
// no mark (a slot outside the years of the record).
class CompletenessMarks {
public:
    CompletenessMarks();
    char& at(int slot, int month) { return marks_[slot][month]; }
    char at(int slot, int month) const { return marks_[slot][month]; }

private:
    char marks_[YEAR_SLOTS + 1][13];
};

// Marks every month of the years firstYear to lastYear that have a slot: complete
// when none of its 31 cells is a date without a flow.
void markCompleteness(const DailyFlowGrid& grid, std::int32_t firstYear, std::int32_t lastYear,
                      CompletenessMarks& marks);

}  // namespace kesp
