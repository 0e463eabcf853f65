#include "record/day_series.h"

#include <algorithm>

#include "text/console.h"
#include "text/reading.h"
#include "text/render.h"

namespace kesp {

namespace {

// Days before each month, in a common year and in a leap year.
constexpr int DAYS_BEFORE_MONTH[2][13] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
                                          {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};
constexpr std::int32_t CALENDAR_START = 1888;  // a leap year, before the grid's first year
constexpr std::int32_t DAYS_IN_FOUR_YEARS = 4 * 365 + 1;

}  // namespace

std::int32_t calendarDayNumber(std::int32_t year, int month, int day) {
    const std::int32_t years = year - CALENDAR_START;
    // The leap years before `year` are 1888, 1892, ...: one in each four years begun.
    return years * 365 + (years + 3) / 4 + DAYS_BEFORE_MONTH[isLeapYear(year) ? 1 : 0][month - 1] + day - 1;
}

DayDate dateOfCalendarDay(std::int32_t number) {
    // Four years at a time, the first of them a leap year.
    const std::int32_t cycle = number / DAYS_IN_FOUR_YEARS;
    const std::int32_t rest = number % DAYS_IN_FOUR_YEARS;
    const std::int32_t yearInCycle = rest < 366 ? 0 : 1 + (rest - 366) / 365;
    const int dayOfYear = rest < 366 ? rest : (rest - 366) % 365;
    const int* before = DAYS_BEFORE_MONTH[yearInCycle == 0 ? 1 : 0];
    // Months have 28 to 31 days: a 32nd of the day of the year gives the month or the one before.
    int month = dayOfYear / 32 + 1;
    if (month < 12 && dayOfYear >= before[month]) ++month;
    const std::int32_t year = CALENDAR_START + 4 * cycle + yearInCycle;
    return {static_cast<std::int16_t>(year - YEAR_SLOT_OFFSET), static_cast<std::int8_t>(month),
            static_cast<std::int8_t>(dayOfYear - before[month - 1] + 1)};
}

Outcome choosePeriod(Console& console, std::int32_t& startYear, std::int32_t& endYear) {
    writeFreeForm(console.out, {"START IN WHICH YEAR? "});
    Target start[] = {{startYear}};
    readFreeForm(console.in, start);
    writeFreeForm(console.out, {"END IN WHICH YEAR? "});
    Target end[] = {{endYear}};
    readFreeForm(console.in, end);
    if (endYear >= startYear && (!hasYearSlot(startYear) || !hasYearSlot(endYear))) {
        writeFreeForm(console.out, {"THE PERIOD OF INTEREST MUST LIE WITHIN 1891 TO 2040."});
        writeFreeForm(console.out, {"PROGRAM TERMINATION."});
        return Outcome::EndRun;
    }
    return Outcome::Continue;
}

Outcome buildDaySeries(Console& console, const DailyFlowGrid& grid, std::int32_t startYear, std::int32_t endYear,
                       DaySeries& series) {
    series.expectedCount = 0;
    for (std::int32_t year = startYear; year <= endYear; ++year) series.expectedCount += isLeapYear(year) ? 366 : 365;

    std::int32_t position = 0;
    int stretches = 0;
    bool inData = false;
    for (std::int32_t slot = startYear - YEAR_SLOT_OFFSET; slot <= endYear - YEAR_SLOT_OFFSET; ++slot) {
        if (slot < 1 || slot > YEAR_SLOTS) continue;  // the driver refuses such periods before this
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= 31; ++day) {
                float value = grid.at(slot, month, day);
                if (value == NOT_A_DATE) continue;
                if (value == MISSING_FLOW) {
                    inData = false;
                    continue;
                }
                if (!inData && ++stretches > 1) {
                    writeFreeForm(console.out, {"***************************************"});
                    writeFreeForm(console.out, {"*** THERE IS A BREAK IN THE STREAM- ***"});
                    writeFreeForm(console.out, {"*** FLOW RECORD WITHIN THE PERIOD OF **"});
                    writeFreeForm(console.out, {"*** INTEREST.  PROGRAM TERMINATION. ***"});
                    writeFreeForm(console.out, {"***************************************"});
                    series.count = position;
                    return Outcome::EndRun;
                }
                inData = true;
                if (position == DAY_SERIES_CAPACITY) {
                    writeFreeForm(console.out, {"THE PERIOD OF INTEREST HOLDS MORE THAN 44000 DAYS"});
                    writeFreeForm(console.out, {"WITH DATA.  PROGRAM TERMINATION."});
                    series.count = position;
                    return Outcome::EndRun;
                }
                if (++position == 1) series.firstDay = calendarDayNumber(slot + YEAR_SLOT_OFFSET, month, day);
                series.flow[position] = value;
            }
        }
    }
    series.count = position;
    return Outcome::Continue;
}

void reportDayCounts(Console& console, const DaySeries& series) {
    writeFreeForm(console.out, {"NUMBER OF DAYS (WITH DATA) COUNTED =            ", series.count});
    writeFreeForm(console.out, {"NUMBER OF DAYS THAT SHOULD BE IN THIS INTERVAL =", series.expectedCount});
    writeFreeForm(console.out, {" "});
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

void replaceZeroFlows(Console& console, DaySeries& series) {
    if (!holdsZeroFlows(series)) return;
    writeFreeForm(console.out, {"THE STREAMFLOW RECORD INCLUDES ZEROS.  THESE WILL"});
    writeFreeForm(console.out, {"BE SET EQUAL TO 0.01 CFS.  IS THIS OK?  (y or n) "});
    writeFreeForm(console.out, {" "});
    float replacement = 0.01f;
    if (!readYesNo(console)) {
        writeFreeForm(console.out, {"SPECIFIY THE FLOW OF YOUR CHOICE, FOR DAYS "});
        writeFreeForm(console.out, {"OF ZERO FLOW (IN CFS).  THIS MUST BE SOME  "});
        writeFreeForm(console.out, {"SMALL POSITIVE NUMBER.                     "});
        Target answer[] = {{replacement}};
        readFreeForm(console.in, answer);
    }
    replaceZeros(series, replacement);
}

}  // namespace kesp
