#include "record/completeness.h"

#include <cstring>

namespace kesp {

namespace {

// Whether one of `count` cells is MISSING_FLOW: without a branch on each, which the
// compiler makes vector compares; out of line, as inlined into the run's long
// dialogue function they are not.
[[gnu::noinline]] bool anyMissing(const float* cells, int count) {
    int missing = 0;
    for (int i = 0; i < count; ++i) missing |= cells[i] == MISSING_FLOW ? 1 : 0;
    return missing != 0;
}

}  // namespace

CompletenessMarks::CompletenessMarks() { std::memset(marks_, 0, sizeof marks_); }

void markCompleteness(const DailyFlowGrid& grid, std::int32_t firstYear, std::int32_t lastYear,
                      CompletenessMarks& marks) {
    for (std::int32_t year = firstYear; year <= lastYear; ++year) {
        if (!hasYearSlot(year)) continue;
        const int slot = year - YEAR_SLOT_OFFSET;
        // Most years have a flow on each of their dates, looked at all at once.
        const float* yearDays = grid.monthDays(slot, 1);
        const bool everyDate = yearDays != nullptr && !anyMissing(yearDays, daysInYear(year));
        for (int month = 1; month <= 12; ++month) {
            // Its real dates, then the cells of the days after its end.
            const float* days = grid.monthDays(slot, month);
            const int length = DailyFlowGrid::monthLength(slot, month);
            bool missing = !everyDate && (days == nullptr || anyMissing(days, length));
            for (int day = length + 1; day <= 31 && !missing; ++day)
                missing = grid.at(slot, month, day) == MISSING_FLOW;
            marks.at(slot, month) = missing ? INCOMPLETE_MONTH : COMPLETE_MONTH;
        }
    }
}

}  // namespace kesp
