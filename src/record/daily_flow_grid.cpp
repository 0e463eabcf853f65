/*
 * Fills a year with MISSING_FLOW at its first write, and puts NOT_A_DATE over day numbers past a
 * month's end, which can itself be that first write.
 */
#include "record/daily_flow_grid.h"

#include <algorithm>

namespace kesp {

void DailyFlowGrid::fillYear(int slot) {
    // Entry 13 is the next year's first day, so the fill stops just before it.
    std::fill(&days_[kMonthStart[slot][1]], &days_[kMonthStart[slot][13]], MISSING_FLOW);
    std::fill(std::begin(apart_[slot]), std::end(apart_[slot]), MISSING_FLOW);
    filled_[slot] = true;
}

void markNonexistentDays(DailyFlowGrid& grid, std::int32_t firstYear, std::int32_t lastYear) {
    for (std::int32_t year = firstYear; year <= lastYear; ++year) {
        if (!hasYearSlot(year)) continue;
        int slot = year - YEAR_SLOT_OFFSET;
        for (int month = 1; month <= 12; ++month)
            for (int day = daysInMonth(year, month) + 1; day <= 31; ++day) grid.at(slot, month, day) = NOT_A_DATE;
    }
}

}  // namespace kesp
