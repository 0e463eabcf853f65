// The streamflow record in calendar form, and the calendar of the program.
#pragma once

#include <array>
#include <cstdint>

#include "record/calendar.h"

namespace kesp {

inline constexpr int YEAR_SLOT_OFFSET = 1890;
inline constexpr int YEAR_SLOTS = 150;  // slots 1 to 150: the years 1891 to 2040
inline constexpr int FIRST_GRID_YEAR = YEAR_SLOT_OFFSET + 1;
inline constexpr int LAST_GRID_YEAR = YEAR_SLOT_OFFSET + YEAR_SLOTS;
inline constexpr float MISSING_FLOW = -999.0f;  // a date without a flow
inline constexpr float NOT_A_DATE = -9999.0f;   // a day number that is no calendar date

inline bool hasYearSlot(std::int32_t year) { return year >= FIRST_GRID_YEAR && year <= LAST_GRID_YEAR; }

// Daily mean flow (cfs) for a cell of every year slot, month 1 to 12 and day 1 to
// 31. Every cell holds MISSING_FLOW until written. The cells of a year are filled
// with it when the year is first written, so that a run touches only the memory
// of the years its record has.
// The cells of the real dates follow one another in calendar order, the years of
// the grid one after another, so that the days of a period are one run of memory
// (the day series takes them where they are); the cells of the days that are no
// date (31 April, 30 February, ...) lie apart, eight a year.
class DailyFlowGrid {
public:
    float& at(int slot, int month, int day) {
        if (!filled_[slot]) fillYear(slot);
        return cell(slot, month, day);
    }
    float at(int slot, int month, int day) const { return filled_[slot] ? cell(slot, month, day) : MISSING_FLOW; }

    // The cells of the real dates of a month, day 1 first; null for a year never
    // written, whose cells are all MISSING_FLOW.
    const float* monthDays(int slot, int month) const {
        return filled_[slot] ? &days_[kMonthStart[slot][month]] : nullptr;
    }
    float* monthDays(int slot, int month) { return filled_[slot] ? &days_[kMonthStart[slot][month]] : nullptr; }
    // How many real dates a month of a year slot has.
    static int monthLength(int slot, int month) { return kMonthStart[slot][month + 1] - kMonthStart[slot][month]; }
    bool yearWritten(int slot) const { return filled_[slot]; }

private:
    // Where the first day of each month of each slot lies in days_, [13] the first
    // day of the next year; from the calendar.
    static constexpr int kDays = 1 + dayNumber(LAST_GRID_YEAR + 1, 1, 1) - dayNumber(FIRST_GRID_YEAR, 1, 1);
    using MonthStarts = std::array<std::array<std::int32_t, 14>, YEAR_SLOTS + 1>;
    static constexpr MonthStarts kMonthStart = [] {
        MonthStarts starts{};
        for (int slot = 1; slot <= YEAR_SLOTS; ++slot) {
            const std::int32_t year = slot + YEAR_SLOT_OFFSET;
            for (int month = 1; month <= 12; ++month)
                starts[slot][month] = 1 + dayNumber(year, month, 1) - dayNumber(FIRST_GRID_YEAR, 1, 1);
            starts[slot][13] = 1 + dayNumber(year + 1, 1, 1) - dayNumber(FIRST_GRID_YEAR, 1, 1);
        }
        return starts;
    }();
    // The days after the end of a month: 29 to 31 February, 31 April, June, September
    // and November, at kApartBase[month] + day - 29 (February) or - 31.
    static constexpr int kApart = 8;
    static constexpr std::array<int, 13> kApartBase = {0, 0, 0, 0, 3, 0, 4, 0, 0, 5, 0, 6, 0};

    template <typename Grid>
    static auto& cellOf(Grid& grid, int slot, int month, int day) {
        return day <= monthLength(slot, month) ? grid.days_[kMonthStart[slot][month] + day - 1]
                                               : grid.apart_[slot][kApartBase[month] + day - (month == 2 ? 29 : 31)];
    }
    float& cell(int slot, int month, int day) { return cellOf(*this, slot, month, day); }
    float cell(int slot, int month, int day) const { return cellOf(*this, slot, month, day); }
    void fillYear(int slot);

    bool filled_[YEAR_SLOTS + 1] = {};
    float days_[kDays];  // day 1 of the first year at [1]: [0] lies before every day
    float apart_[YEAR_SLOTS + 1][kApart];
};

// Marks the day cells that are no calendar date in the years firstYear to lastYear
// (nothing when lastYear is smaller): 31 April, June, September, November,
// 30 and 31 February, and 29 February of a common year.
void markNonexistentDays(DailyFlowGrid& grid, std::int32_t firstYear, std::int32_t lastYear);

}  // namespace kesp
