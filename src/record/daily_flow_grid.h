// The streamflow record in calendar form, and the calendar of the program.
#pragma once

#include <cstdint>

namespace kesp {

inline constexpr int YEAR_SLOT_OFFSET = 1890;
inline constexpr int YEAR_SLOTS = 150;  // slots 1 to 150: the years 1891 to 2040
inline constexpr int FIRST_GRID_YEAR = YEAR_SLOT_OFFSET + 1;
inline constexpr int LAST_GRID_YEAR = YEAR_SLOT_OFFSET + YEAR_SLOTS;
inline constexpr float MISSING_FLOW = -999.0f;  // a date without a flow
inline constexpr float NOT_A_DATE = -9999.0f;   // a day number that is no calendar date

// Divisible by 4, with no exception for century years.
inline bool isLeapYear(std::int32_t year) { return year % 4 == 0; }
int daysInMonth(std::int32_t year, int month);

inline bool hasYearSlot(std::int32_t year) { return year >= FIRST_GRID_YEAR && year <= LAST_GRID_YEAR; }

// 150 year slots x 12 months x 31 day cells of daily mean flow (cfs), indexed from 1.
class DailyFlowGrid {
public:
    DailyFlowGrid() { fill(MISSING_FLOW); }
    void fill(float value);
    float& at(int slot, int month, int day) { return cells_[slot][month][day]; }
    float at(int slot, int month, int day) const { return cells_[slot][month][day]; }

private:
    float cells_[YEAR_SLOTS + 1][13][32];
};

// Marks the day cells that are no calendar date in the years firstYear to lastYear
// (nothing when lastYear is smaller): 31 April, June, September, November,
// 30 and 31 February, and 29 February of a common year.
void markNonexistentDays(DailyFlowGrid& grid, std::int32_t firstYear, std::int32_t lastYear);

}  // namespace kesp
