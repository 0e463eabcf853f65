#include "analysis/monthly_recharge.h"

namespace kesp {

MonthlyRecharge::MonthlyRecharge() {
    for (auto& year : cells_)
        for (float& cell : year) cell = 0.0f;
}

void sumMonthlyRecharge(const PeakTable& peaks, const DaySeries& series, const CompletenessMarks& marks,
                        MonthlyRecharge& monthly) {
    for (int slot = 1; slot <= YEAR_SLOTS; ++slot)
        for (int month = 1; month <= 12; ++month) monthly.at(slot, month) = 0.0f;
    for (std::int32_t p = 1; p <= peaks.peakCount; ++p) {
        const PeakRow& row = peaks.rows[p];
        auto day = static_cast<std::int32_t>(row.TP);
        float& cell = monthly.at(series.yearSlot[day], series.month[day]);
        cell = cell + row.RECH;
    }
    for (int slot = 1; slot <= YEAR_SLOTS; ++slot)
        for (int month = 1; month <= 12; ++month)
            if (marks.at(slot, month) == 'X') monthly.at(slot, month) = INCOMPLETE_MONTH_VALUE;
}

}  // namespace kesp
