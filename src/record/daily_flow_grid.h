// The streamflow record in calendar form, and the calendar of the program.
#pragma once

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

// 150 year slots x 12 months x 31 day cells of daily mean flow (cfs), indexed from 1.
// Every cell holds MISSING_FLOW until written. The cells of a year are filled with
// it when the year is first written, so that a run touches only the memory of the
// years its record has.
class DailyFlowGrid {
public:
    float& at(int slot, int month, int day) {
        if (!filled_[slot]) fillYear(slot);
        return cells_[slot][month][day];
    }
    float at(int slot, int month, int day) const { return filled_[slot] ? cells_[slot][month][day] : MISSING_FLOW; }
    // The 32 cells of a month, day 1 at [1], as at() gives them; null for a year
    // never written, whose cells are all MISSING_FLOW.
    const float* monthCells(int slot, int month) const { return filled_[slot] ? cells_[slot][month] : nullptr; }

private:
    void fillYear(int slot);
    bool filled_[YEAR_SLOTS + 1] = {};
    float cells_[YEAR_SLOTS + 1][13][32];
};

// Marks the day cells that are no calendar date in the years firstYear to lastYear
// (nothing when lastYear is smaller): 31 April, June, September, November,
// 30 and 31 February, and 29 February of a common year.
void markNonexistentDays(DailyFlowGrid& grid, std::int32_t firstYear, std::int32_t lastYear);

}  // namespace kesp
