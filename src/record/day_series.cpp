#include "record/day_series.h"


namespace kesp {

bool periodInGrid(std::int32_t startYear, std::int32_t endYear) {
    return endYear < startYear || (hasYearSlot(startYear) && hasYearSlot(endYear));
}

SeriesBuild buildDaySeries(const DailyFlowGrid& grid, std::int32_t startYear, std::int32_t endYear, DaySeries& series) {
    SeriesBuild build;
    series.expectedCount = 0;
    for (std::int32_t year = startYear; year <= endYear; ++year) series.expectedCount += daysInYear(year);

    std::int32_t position = 0;
    int stretches = 0;
    bool inData = false;
    std::int32_t dayAfterData = 0;  // the first day without data after the last day with data
    for (std::int32_t slot = startYear - YEAR_SLOT_OFFSET; slot <= endYear - YEAR_SLOT_OFFSET; ++slot) {
        if (slot < 1 || slot > YEAR_SLOTS) continue;  // periodInGrid refuses such periods before this
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= 31; ++day) {
                float value = grid.at(slot, month, day);
                if (value == NOT_A_DATE) continue;
                if (value == MISSING_FLOW) {
                    if (inData) dayAfterData = dayNumber(slot + YEAR_SLOT_OFFSET, month, day);
                    inData = false;
                    continue;
                }
                if (!inData && ++stretches > 1) {
                    series.count = position;
                    build.end = EndReason::BreakInPeriod;
                    build.gap = {dayAfterData, dayNumber(slot + YEAR_SLOT_OFFSET, month, day)};
                    return build;
                }
                inData = true;
                if (position == DAY_SERIES_CAPACITY) {
                    series.count = position;
                    build.end = EndReason::TooManyDays;
                    return build;
                }
                if (++position == 1) series.firstDay = dayNumber(slot + YEAR_SLOT_OFFSET, month, day);
                series.flow[position] = value;
            }
        }
    }
    series.count = position;
    return build;
}

bool holdsZeroFlows(const DaySeries& series) {
    // A plain pass, which the compiler turns into a vector search.
    int zeros = 0;
    for (std::int32_t i = 1; i <= series.count; ++i) zeros |= series.flow[i] == 0.0f ? 1 : 0;
    return zeros != 0;
}

void replaceZeros(DaySeries& series, float flow) {
    for (std::int32_t i = 1; i <= series.count; ++i)
        if (series.flow[i] == 0.0f) series.flow[i] = flow;
}

}  // namespace kesp
