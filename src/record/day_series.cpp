#include "record/day_series.h"

#include <algorithm>
#include <bit>
#include <cstdint>


namespace kesp {

bool periodInGrid(std::int32_t startYear, std::int32_t endYear) {
    return endYear < startYear || (hasYearSlot(startYear) && hasYearSlot(endYear));
}

namespace {

// The series of the period, cell by cell, or with most months taken whole
// (`wholeMonths`), which gives the same.
SeriesBuild buildSeries(const DailyFlowGrid& grid, std::int32_t startYear, std::int32_t endYear, DaySeries& series,
                        bool wholeMonths) {
    SeriesBuild build;
    series.expectedCount = 0;
    for (std::int32_t year = startYear; year <= endYear; ++year) series.expectedCount += daysInYear(year);

    std::int32_t position = 0;
    int stretches = 0;
    bool inData = false;
    std::int32_t dayAfterData = 0;  // the first day without data after the last day with data
    // A cell equals the mark exactly when its bits are the mark's (it is no zero).
    constexpr std::uint32_t kNoDateBits = std::bit_cast<std::uint32_t>(NOT_A_DATE);
    static_assert(NOT_A_DATE < MISSING_FLOW && MISSING_FLOW < 0.0f);
    // One cell of the grid, day by day: false when the run ends there.
    const auto take = [&](std::int32_t year, int month, int day, float value) {
        if (value == NOT_A_DATE) return true;
        if (value == MISSING_FLOW) {
            if (inData) dayAfterData = dayNumber(year, month, day);
            inData = false;
            return true;
        }
        if (!inData && ++stretches > 1) {
            series.count = position;
            build.end = EndReason::BreakInPeriod;
            build.gap = {dayAfterData, dayNumber(year, month, day)};
            return false;
        }
        inData = true;
        if (position == DAY_SERIES_CAPACITY) {
            series.count = position;
            build.end = EndReason::TooManyDays;
            return false;
        }
        if (++position == 1) series.firstDay = dayNumber(year, month, day);
        series.flow[position] = value;
        return true;
    };
    for (std::int32_t slot = startYear - YEAR_SLOT_OFFSET; slot <= endYear - YEAR_SLOT_OFFSET; ++slot) {
        if (slot < 1 || slot > YEAR_SLOTS) continue;  // periodInGrid refuses such periods before this
        const std::int32_t year = slot + YEAR_SLOT_OFFSET;
        for (int month = 1; month <= 12; ++month) {
            const float* cells = grid.monthCells(slot, month);
            if (cells == nullptr) {
                // A year never written: every cell without data.
                if (inData) dayAfterData = dayNumber(year, month, 1);
                inData = false;
                continue;
            }
            // Most months: data on each day up to the cells that are no date, taken at
            // once. Any other month goes cell by cell, which writes the same positions
            // again: a month with a cell at or below the marks, say.
            int days = 31;
            while (days > 0 && std::bit_cast<std::uint32_t>(cells[days]) == kNoDateBits) --days;
            if (wholeMonths && inData && position + days <= DAY_SERIES_CAPACITY) {
                float lowest = 0.0f;
                float* to = &series.flow[position];
                for (int day = 1; day <= days; ++day) {
                    lowest = std::min(lowest, cells[day]);
                    to[day] = cells[day];
                }
                if (lowest > MISSING_FLOW) {
                    position += days;
                    continue;
                }
            }
            for (int day = 1; day <= 31; ++day)
                if (!take(year, month, day, cells[day])) return build;
        }
    }
    series.count = position;
    return build;
}

}  // namespace

SeriesBuild buildDaySeries(const DailyFlowGrid& grid, std::int32_t startYear, std::int32_t endYear, DaySeries& series) {
    return buildSeries(grid, startYear, endYear, series, true);
}

SeriesBuild buildDaySeriesDayByDay(const DailyFlowGrid& grid, std::int32_t startYear, std::int32_t endYear,
                                   DaySeries& series) {
    return buildSeries(grid, startYear, endYear, series, false);
}

bool holdsZeroFlows(const DaySeries& series) {
    // Sixteen days at a time without a branch, which the compiler makes vector
    // compares, then the days left.
    const float* flow = series.flow + 1;
    const std::int32_t count = series.count;
    std::int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        int zeros = 0;
        for (int k = 0; k < 16; ++k) zeros |= flow[i + k] == 0.0f ? 1 : 0;
        if (zeros != 0) return true;
    }
    for (; i < count; ++i)
        if (flow[i] == 0.0f) return true;
    return false;
}

void replaceZeros(DaySeries& series, float flow) {
    for (std::int32_t i = 1; i <= series.count; ++i)
        if (series.flow[i] == 0.0f) series.flow[i] = flow;
}

}  // namespace kesp
