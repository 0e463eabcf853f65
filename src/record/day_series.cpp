#include "record/day_series.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace kesp {

bool periodInGrid(std::int32_t startYear, std::int32_t endYear) {
    return endYear < startYear || (hasYearSlot(startYear) && hasYearSlot(endYear));
}

namespace {

std::int32_t expectedDays(std::int32_t startYear, std::int32_t endYear) {
    std::int32_t count = 0;
    for (std::int32_t year = startYear; year <= endYear; ++year) count += daysInYear(year);
    return count;
}

// Whether each of `count` cells holds a flow: neither MISSING_FLOW nor NOT_A_DATE.
// Without a branch on each, which the compiler makes vector compares; out of line,
// as inlined into the run's long dialogue function they are not.
[[gnu::noinline]] bool allHoldFlows(const float* cells, int count) {
    int marks = 0;
    for (int i = 0; i < count; ++i) marks |= (cells[i] == MISSING_FLOW ? 1 : 0) | (cells[i] == NOT_A_DATE ? 1 : 0);
    return marks == 0;
}

// Whether one of `count` flows is zero (a negative zero too): without a branch on
// each, which the compiler makes vector compares; out of line, as above.
[[gnu::noinline]] bool anyZero(const float* flows, std::int32_t count) {
    int zeros = 0;
    for (std::int32_t i = 0; i < count; ++i) zeros |= flows[i] == 0.0f ? 1 : 0;
    return zeros != 0;
}

// Every zero of `count` flows made `flow`: each flow written again, without a
// branch, which the compiler makes vector selects; out of line, as above.
[[gnu::noinline]] void replaceZerosIn(float* flows, std::int32_t count, float flow) {
    for (std::int32_t i = 0; i < count; ++i) flows[i] = flows[i] == 0.0f ? flow : flows[i];
}

// Whether every day of a year's months after its end (31 April, 30 February, ...)
// is marked as no date.
bool daysApartMarked(const DailyFlowGrid& grid, int slot) {
    for (int month = 1; month <= 12; ++month)
        for (int day = DailyFlowGrid::monthLength(slot, month) + 1; day <= 31; ++day)
            if (grid.at(slot, month, day) != NOT_A_DATE) return false;
    return true;
}

}  // namespace

SeriesBuild buildDaySeriesDayByDay(const DailyFlowGrid& grid, std::int32_t startYear, std::int32_t endYear,
                                   DaySeries& series) {
    SeriesBuild build;
    series.expectedCount = expectedDays(startYear, endYear);
    series.flow = series.copies;
    std::int32_t position = 0;
    int stretches = 0;
    bool inData = false;
    std::int32_t dayAfterData = 0;  // the first day without data after the last day with data
    for (std::int32_t slot = startYear - YEAR_SLOT_OFFSET; slot <= endYear - YEAR_SLOT_OFFSET; ++slot) {
        if (slot < 1 || slot > YEAR_SLOTS) continue;  // periodInGrid refuses such periods before this
        const std::int32_t year = slot + YEAR_SLOT_OFFSET;
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= 31; ++day) {
                const float value = grid.at(slot, month, day);
                if (value == NOT_A_DATE) continue;
                if (value == MISSING_FLOW) {
                    if (inData) dayAfterData = dayNumber(year, month, day);
                    inData = false;
                    continue;
                }
                if (!inData && ++stretches > 1) {
                    series.count = position;
                    build.end = EndReason::BreakInPeriod;
                    build.gap = {dayAfterData, dayNumber(year, month, day)};
                    return build;
                }
                inData = true;
                if (position == DAY_SERIES_CAPACITY) {
                    series.count = position;
                    build.end = EndReason::TooManyDays;
                    return build;
                }
                if (++position == 1) series.firstDay = dayNumber(year, month, day);
                series.flow[position] = value;
            }
    }
    series.count = position;
    return build;
}

SeriesBuild buildDaySeries(DailyFlowGrid& grid, std::int32_t startYear, std::int32_t endYear, DaySeries& series) {
    // The days of the period in calendar order, a year at a time: each day of data
    // lies right after the one before in the grid, and the series takes them there.
    // A year with a day that is no date unmarked, or a date marked as none, goes
    // the day-by-day way, which reads such cells as the run always has.
    SeriesBuild build;
    series.expectedCount = expectedDays(startYear, endYear);
    std::int32_t position = 0;
    int stretches = 0;
    bool inData = false;
    std::int32_t dayAfterData = 0;  // the first day without data after the last day with data
    float* first = nullptr;         // the cell of position 1
    const auto finish = [&](EndReason end, std::int32_t count) {
        series.count = count;
        series.flow = first != nullptr ? first - 1 : series.copies;
        build.end = end;
        return build;
    };
    for (std::int32_t slot = startYear - YEAR_SLOT_OFFSET; slot <= endYear - YEAR_SLOT_OFFSET; ++slot) {
        if (slot < 1 || slot > YEAR_SLOTS) continue;  // periodInGrid refuses such periods before this
        const std::int32_t year = slot + YEAR_SLOT_OFFSET;
        const std::int32_t january1 = dayNumber(year, 1, 1);
        if (!grid.yearWritten(slot)) {
            // A year never written: every day without data.
            if (inData) dayAfterData = january1;
            inData = false;
            continue;
        }
        if (!daysApartMarked(grid, slot)) return buildDaySeriesDayByDay(grid, startYear, endYear, series);
        float* const days = grid.monthDays(slot, 1);
        const int length = daysInYear(year);
        if (inData && allHoldFlows(days, length)) {
            // The usual year: data on each of its days, after data.
            if (position + length > DAY_SERIES_CAPACITY) return finish(EndReason::TooManyDays, DAY_SERIES_CAPACITY);
            position += length;
            continue;
        }
        for (int i = 0; i < length; ++i) {
            const float value = days[i];
            if (value == NOT_A_DATE) return buildDaySeriesDayByDay(grid, startYear, endYear, series);
            if (value == MISSING_FLOW) {
                if (inData) dayAfterData = january1 + i;
                inData = false;
                continue;
            }
            if (!inData && ++stretches > 1) {
                build.gap = {dayAfterData, january1 + i};
                return finish(EndReason::BreakInPeriod, position);
            }
            inData = true;
            if (position == DAY_SERIES_CAPACITY) return finish(EndReason::TooManyDays, position);
            if (++position == 1) {
                series.firstDay = january1 + i;
                first = &days[i];
            }
        }
    }
    return finish(EndReason::None, position);
}

bool holdsZeroFlows(const DaySeries& series) { return anyZero(series.flow + 1, series.count); }

void replaceZeros(DaySeries& series, float flow) { replaceZerosIn(series.flow + 1, series.count, flow); }

}  // namespace kesp
