#include "record/completeness.h"

#include <cstring>

namespace kesp {

CompletenessMarks::CompletenessMarks() { std::memset(marks_, 0, sizeof marks_); }

void markCompleteness(const DailyFlowGrid& grid, std::int32_t firstYear, std::int32_t lastYear,
                      CompletenessMarks& marks) {
    for (std::int32_t year = firstYear; year <= lastYear; ++year) {
        if (!hasYearSlot(year)) continue;
        const int slot = year - YEAR_SLOT_OFFSET;
        for (int month = 1; month <= 12; ++month) {
            char mark = COMPLETE_MONTH;
            for (int day = 1; day <= 31; ++day)
                if (grid.at(slot, month, day) == MISSING_FLOW) mark = INCOMPLETE_MONTH;
            marks.at(slot, month) = mark;
        }
    }
}

}  // namespace kesp
