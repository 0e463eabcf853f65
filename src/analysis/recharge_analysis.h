// The recharge analysis of a day series from end to end: the antecedent-recession
// flags, the first recession period, the peaks and the recharge of every peak.
#pragma once

#include <cstdint>

#include "analysis/peak_table.h"
#include "record/day_series.h"
#include "text/end_reason.h"

namespace kesp {

// The whole analysis; the run ends when there is no recession (NoRecessions), the
// first recession does not end (NoEndOfFirstRecession), or there are too many peaks
// (TooManyPeaks).
EndReason analyseRecharge(DaySeries& series, std::int32_t antecedentRequirement, float recessionIndex,
                          std::int32_t recessionTimeLimit, float drainageArea, PeakTable& peaks);

}  // namespace kesp
