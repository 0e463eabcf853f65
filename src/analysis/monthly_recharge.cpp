#include "analysis/monthly_recharge.h"

namespace kesp {

MonthlyRecharge::MonthlyRecharge() {
    for (auto& year : cells_)
        for (float& cell : year) cell = 0.0f;
}

namespace {

// Whether a day of the month, among its real dates, has no flow in the grid.
bool missesADay(const DailyFlowGrid& grid, std::int32_t year, int month) {
    const int slot = year - YEAR_SLOT_OFFSET;
    for (int day = 1; day <= daysInMonth(year, month); ++day)
        if (grid.at(slot, month, day) == MISSING_FLOW) return true;
    return false;
}

}  // namespace

void sumMonthlyRecharge(const PeakTable& peaks, const DaySeries& series, const CompletenessMarks& marks,
                        const DailyFlowGrid& grid, RecordYears record, std::int32_t startYear, std::int32_t endYear,
                        MonthlyRecharge& monthly) {
    for (int slot = 1; slot <= YEAR_SLOTS; ++slot)
        for (int month = 1; month <= 12; ++month) monthly.at(slot, month) = 0.0f;
    for (std::int32_t p = 1; p <= peaks.peakCount; ++p) {
        const PeakRow& row = peaks.rows[p];
        const DayDate date = series.date(static_cast<std::int32_t>(row.TP));
        float& cell = monthly.at(date.yearSlot, date.month);
        cell = cell + row.RECH;
    }
    for (int slot = 1; slot <= YEAR_SLOTS; ++slot)
        for (int month = 1; month <= 12; ++month)
            if (marks.at(slot, month) == INCOMPLETE_MONTH) monthly.at(slot, month) = INCOMPLETE_MONTH_VALUE;
    // The table shows only the years of the record; a month of the period before or
    // after them without a flow for each of its days is incomplete too, not 0.
    for (std::int32_t year = startYear; year <= endYear; ++year) {
        const bool shown = record.first <= record.last && year >= record.first && year <= record.last;
        if (shown || !hasYearSlot(year)) continue;
        for (int month = 1; month <= 12; ++month)
            if (missesADay(grid, year, month)) monthly.at(year - YEAR_SLOT_OFFSET, month) = INCOMPLETE_MONTH_VALUE;
    }
}

}  // namespace kesp
