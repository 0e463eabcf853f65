/*
 * Lays the grid's cells for a span of calendar years end to end, one element per real day, so that
 * a position alone fixes the date.
 */
#include "kesp_index/flow_record.h"

#include <cmath>

namespace kesp {

std::int32_t FlowRecord::daysWithFlow() const {
    std::int32_t count = 0;
    // NaN fails the comparison, so gaps are left out while a zero flow counts.
    for (float f : flow) count += f >= 0.0f ? 1 : 0;
    return count;
}

FlowRecord flowRecordOfPeriod(const DailyFlowGrid& grid, std::int32_t firstYear, std::int32_t lastYear) {
    FlowRecord record;
    record.firstYear = firstYear;
    record.lastYear = lastYear;
    record.firstDay = dayNumber(firstYear, 1, 1);
    for (std::int32_t year = firstYear; year <= lastYear; ++year)
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= daysInMonth(year, month); ++day) {
                const float f = grid.at(year - YEAR_SLOT_OFFSET, month, day);
                record.flow.push_back(f >= 0.0f ? f : NAN);
            }
    return record;
}

}  // namespace kesp
