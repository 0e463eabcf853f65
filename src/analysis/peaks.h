// The recession periods of the series and the peaks between them.
#pragma once

#include <cstdint>

#include "analysis/peak_table.h"
#include "text/end_reason.h"
#include "record/day_series.h"

namespace kesp {

// Finds the first recession period, anchors row 1 on its last day and sets
// `firstAfter` to the day after it. The run ends when there is no recession period
// or when it lasts to the end of the series.
EndReason locateFirstRecession(const DaySeries& series, PeakTable& peaks, std::int32_t& firstAfter);

// Finds the peak of every stretch between two recession periods, from day
// `firstAfter` on, and the recession days after it, and counts the peaks. The run
// ends when a 6001st peak search would begin.
EndReason locatePeaks(const DaySeries& series, float recessionIndex, std::int32_t recessionTimeLimit,
                      std::int32_t firstAfter, PeakTable& peaks);

}  // namespace kesp
