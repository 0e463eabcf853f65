// The recharge of every peak by recession-curve displacement.
#pragma once

#include "analysis/peak_table.h"
#include "record/day_series.h"

namespace kesp {

inline constexpr float RECESSION_BASE = 10.0f;
inline constexpr float DEPTH_FACTOR = 0.0743802f;  // twice the inches that 1 cfs for a day gives over 1 square mile
inline constexpr float LN_10 = 2.30258509f;        // stored as 2.30258512

// Completes rows 1 to peakCount (TA and QA from row 2 on, QB, C, DELQ, QC, RECH)
// in peak order, and sets totalRecharge.
void computePeakRecharge(const DaySeries& series, float recessionIndex, float drainageArea, PeakTable& peaks);

}  // namespace kesp
