// The recharge analysis of a day series from end to end: the antecedent-recession
// flags, the first recession period, the peaks and the recharge of every peak.
#pragma once

#include <cstdint>

#include "analysis/peak_table.h"
#include "record/day_series.h"
#include "text/console.h"

namespace kesp {

// Ends the run (with the stage's own message) when there is no recession, the
// first recession does not end, or there are too many peaks.
Outcome analyseRecharge(Console& console, DaySeries& series, std::int32_t antecedentRequirement, float recessionIndex,
                        std::int32_t recessionTimeLimit, float drainageArea, PeakTable& peaks);

}  // namespace kesp
