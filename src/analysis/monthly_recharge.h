// The recharge of the counted peaks summed by the calendar month of the peak day.
#pragma once

#include "analysis/peak_table.h"
#include "record/completeness.h"
#include "record/daily_values.h"
#include "record/day_series.h"

namespace kesp {

inline constexpr float INCOMPLETE_MONTH_VALUE = -99.99f;

class MonthlyRecharge {
public:
    MonthlyRecharge();
    float& at(int slot, int month) { return cells_[slot][month]; }
    float at(int slot, int month) const { return cells_[slot][month]; }

private:
    float cells_[YEAR_SLOTS + 1][13];
};

// Credits every RECH to the month of its peak day, in peak order, then marks the
// months that the completeness table found incomplete, and the months of the
// period startYear to endYear that lie outside the years of the record (which the
// table does not show) and miss one of their days in the grid.
void sumMonthlyRecharge(const PeakTable& peaks, const DaySeries& series, const CompletenessMarks& marks,
                        const DailyFlowGrid& grid, RecordYears record, std::int32_t startYear, std::int32_t endYear,
                        MonthlyRecharge& monthly);

}  // namespace kesp
