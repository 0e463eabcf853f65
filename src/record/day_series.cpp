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
                ++position;
                series.flow[position] = value;
                series.date[position] = {static_cast<std::int16_t>(slot), static_cast<std::int8_t>(month),
                                         static_cast<std::int8_t>(day)};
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
