#include "record/day_series.h"

#include <algorithm>

#include "text/console.h"
#include "text/reading.h"
#include "text/render.h"

namespace kesp {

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
        return Outcome::PeriodOutsideGrid;
    }
    return Outcome::Continue;
}

Outcome buildDaySeries(Console& console, const DailyFlowGrid& grid, std::int32_t startYear, std::int32_t endYear,
                       DaySeries& series, PeriodGap* gap) {
    series.expectedCount = 0;
    for (std::int32_t year = startYear; year <= endYear; ++year) series.expectedCount += daysInYear(year);

    std::int32_t position = 0;
    int stretches = 0;
    bool inData = false;
    std::int32_t dayAfterData = 0;  // the first day without data after the last day with data
    for (std::int32_t slot = startYear - YEAR_SLOT_OFFSET; slot <= endYear - YEAR_SLOT_OFFSET; ++slot) {
        if (slot < 1 || slot > YEAR_SLOTS) continue;  // the driver refuses such periods before this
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
                    writeFreeForm(console.out, {"***************************************"});
                    writeFreeForm(console.out, {"*** THERE IS A BREAK IN THE STREAM- ***"});
                    writeFreeForm(console.out, {"*** FLOW RECORD WITHIN THE PERIOD OF **"});
                    writeFreeForm(console.out, {"*** INTEREST.  PROGRAM TERMINATION. ***"});
                    writeFreeForm(console.out, {"***************************************"});
                    series.count = position;
                    if (gap != nullptr) *gap = {dayAfterData, dayNumber(slot + YEAR_SLOT_OFFSET, month, day)};
                    return Outcome::BreakInPeriod;
                }
                inData = true;
                if (position == DAY_SERIES_CAPACITY) {
                    writeFreeForm(console.out, {"THE PERIOD OF INTEREST HOLDS MORE THAN 44000 DAYS"});
                    writeFreeForm(console.out, {"WITH DATA.  PROGRAM TERMINATION."});
                    series.count = position;
                    return Outcome::TooManyDays;
                }
                if (++position == 1) series.firstDay = dayNumber(slot + YEAR_SLOT_OFFSET, month, day);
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

Outcome replaceZeroFlows(Console& console, DaySeries& series, float& replacement) {
    replacement = DEFAULT_ZERO_FLOW;
    if (!holdsZeroFlows(series)) return Outcome::Continue;
    writeFreeForm(console.out, {"THE STREAMFLOW RECORD INCLUDES ZEROS.  THESE WILL"});
    writeFreeForm(console.out, {"BE SET EQUAL TO 0.01 CFS.  IS THIS OK?  (y or n) "});
    writeFreeForm(console.out, {" "});
    if (!readYesNo(console)) {
        writeFreeForm(console.out, {"SPECIFIY THE FLOW OF YOUR CHOICE, FOR DAYS "});
        writeFreeForm(console.out, {"OF ZERO FLOW (IN CFS).  THIS MUST BE SOME  "});
        writeFreeForm(console.out, {"SMALL POSITIVE NUMBER.                     "});
        Target answer[] = {{replacement}};
        readFreeForm(console.in, answer);
        // A flow of zero or less would put the logarithm of zero into the analysis.
        if (!(replacement > 0.0f)) {
            writeFreeForm(console.out, {"THE FLOW FOR DAYS OF ZERO FLOW MUST BE GREATER THAN ZERO."});
            writeFreeForm(console.out, {"PROGRAM ENDED"});
            return Outcome::ZeroFlowNotPositive;
        }
    }
    replaceZeros(series, replacement);
    return Outcome::Continue;
}

}  // namespace kesp
