// The period of interest and the series of its days with data.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "text/end_reason.h"
#include "record/daily_flow_grid.h"

namespace kesp {

inline constexpr int DAY_SERIES_CAPACITY = 44000;

// The date of a day of the series, in four bytes.
struct DayDate {
    std::int16_t yearSlot;  // the grid's year slot: calendar year minus YEAR_SLOT_OFFSET
    std::int8_t month;      // 1 to 12
    std::int8_t day;        // 1 to 31
};

inline DayDate dayDateOf(std::int32_t number) {
    const CalendarDate date = dateOfDay(number);
    return {static_cast<std::int16_t>(date.year - YEAR_SLOT_OFFSET), static_cast<std::int8_t>(date.month),
            static_cast<std::int8_t>(date.day)};
}

// The days of a series that have sufficient antecedent recession, a bit each, day
// 64 w + j in bit j of word w: a run's series of 44000 days takes 5.5 KB, not 44.
class DayFlags {
public:
    static constexpr int kWords = (DAY_SERIES_CAPACITY + 64) / 64;

    // '*' for a flagged day, else ' ': as the tables show it.
    char operator[](std::int32_t position) const { return test(position) ? '*' : ' '; }
    bool test(std::int32_t position) const { return ((words_[position >> 6] >> (position & 63)) & 1) != 0; }
    void set(std::int32_t position, bool flagged) {
        const std::uint64_t bit = std::uint64_t{1} << (position & 63);
        words_[position >> 6] = flagged ? words_[position >> 6] | bit : words_[position >> 6] & ~bit;
    }
    // The word of days 64 w to 64 w + 63, to be written whole.
    std::uint64_t& word(int w) { return words_[w]; }

    // The first position from `from` up to `end` (excluded) that is flagged, or
    // that is not (`flagged` false); `end` when there is none. Reads only the
    // words of those positions.
    std::int32_t find(std::int32_t from, std::int32_t end, bool flagged) const {
        if (from >= end) return end;
        const std::uint64_t flip = flagged ? 0 : ~std::uint64_t{0};
        int w = from >> 6;
        std::uint64_t bits = (words_[w] ^ flip) & (~std::uint64_t{0} << (from & 63));
        while (bits == 0) {
            if ((++w << 6) >= end) return end;
            bits = words_[w] ^ flip;
        }
        return std::min(end, (w << 6) + std::countr_zero(bits));
    }

private:
    std::uint64_t words_[kWords];
};

// Days numbered 1 to count, in calendar order. Only positions 1 to count are ever
// read; a new series leaves the others untouched, so that a run touches no more of
// its memory than its period needs (a series made with value-initialization, as
// std::make_unique makes it, is zeroed).
// The flows are most often the grid's own cells of the period (see buildDaySeries),
// which the series then changes with them (replaceZeros); else, and in a new
// series, they are the series' own copies.
struct DaySeries {
    DaySeries() = default;
    DaySeries(const DaySeries&) = delete;  // its flows may be its own
    DaySeries& operator=(const DaySeries&) = delete;

    std::int32_t count = 0;
    std::int32_t expectedCount = 0;
    std::int32_t firstDay = 0;  // the day number (dayNumber) of position 1
    float* flow = copies;       // positions 1 to count
    DayFlags flag;              // the days of sufficient antecedent recession
    float copies[DAY_SERIES_CAPACITY + 1];

    // The date of position 1 to count. The days are one unbroken stretch of the
    // calendar, so each date follows from the first.
    DayDate date(std::int32_t position) const { return dayDateOf(firstDay + position - 1); }
};

// The dates of positions of a series taken mostly in increasing order, as the rows
// of a table take them: each found from the month of the one before, and any
// other the general way. Gives what series.date(position) gives.
class DayDates {
public:
    explicit DayDates(const DaySeries& series) : firstDay_(series.firstDay) {}
    DayDate of(std::int32_t position) {
        const std::int32_t number = firstDay_ + position - 1;
        if (number >= monthEnd_ && number < monthEnd_ + 28 && monthEnd_ > monthStart_) nextMonth();
        if (number < monthStart_ || number >= monthEnd_) hold(number);
        return {month_.yearSlot, month_.month, static_cast<std::int8_t>(number - monthStart_ + 1)};
    }

private:
    void hold(std::int32_t number) {
        month_ = dayDateOf(number);
        monthStart_ = number - month_.day + 1;
        monthEnd_ = monthStart_ + daysInMonth(month_.yearSlot + YEAR_SLOT_OFFSET, month_.month);
    }
    void nextMonth() {
        monthStart_ = monthEnd_;
        if (++month_.month > 12) {
            month_.month = 1;
            ++month_.yearSlot;
        }
        monthEnd_ = monthStart_ + daysInMonth(month_.yearSlot + YEAR_SLOT_OFFSET, month_.month);
    }

    std::int32_t firstDay_;
    DayDate month_{};              // the month held (its day unused)
    std::int32_t monthStart_ = 0;  // day numbers of its first day and of the day after it;
    std::int32_t monthEnd_ = 0;    // equal while no month is held
};

// Whether a period is one the grid can hold: both years in 1891 to 2040. A last
// year before the first makes an empty period, which passes.
bool periodInGrid(std::int32_t startYear, std::int32_t endYear);

// The days without data that break the period: day numbers (dayNumber) of the
// first of them and of the day the data resume.
struct PeriodGap {
    std::int32_t firstMissing = 0;
    std::int32_t resume = 0;
};

struct SeriesBuild {
    EndReason end = EndReason::None;  // or BreakInPeriod, TooManyDays
    PeriodGap gap;                    // the first break, for BreakInPeriod
};

// Takes the days with data of the period into the series, and counts the days the
// period should have. The run ends when they are not one unbroken stretch or do
// not fit the series. Where the period's cells are real dates with data or
// without, and no date is marked as none (the usual record), the series' flows are
// the grid's cells of its days; else they are copied, as the day-by-day way does.
SeriesBuild buildDaySeries(DailyFlowGrid& grid, std::int32_t startYear, std::int32_t endYear, DaySeries& series);
// The same, each cell of the grid taken on its own and copied into the series:
// the plain way, which the tests hold the other to.
SeriesBuild buildDaySeriesDayByDay(const DailyFlowGrid& grid, std::int32_t startYear, std::int32_t endYear,
                                   DaySeries& series);

// Whether the period has a flow for each of its days; its summary line gives
// results only then.
inline bool recordComplete(const DaySeries& series) { return series.count == series.expectedCount; }

// Whether a day of the series has a flow of exactly zero (a negative zero too).
bool holdsZeroFlows(const DaySeries& series);
// Every day of zero flow gets `flow`.
void replaceZeros(DaySeries& series, float flow);

// The flow that days of zero flow get unless the user gives another, cfs.
inline constexpr float DEFAULT_ZERO_FLOW = 0.01f;
// A flow for days of zero flow must be greater than zero: the analysis takes the
// logarithm of every flow.
inline bool isUsableZeroFlow(float flow) { return flow > 0.0f; }

}  // namespace kesp
