// The recharge of every peak by recession-curve displacement.
#pragma once

#include <bit>
#include <cstdint>

#include "analysis/peak_table.h"
#include "record/day_series.h"

namespace kesp {

inline constexpr float RECESSION_BASE = 10.0f;
// The depth in inches that 1 cfs for one day gives over 1 square mile: 86,400 cubic
// feet over 27,878,400 square feet, 0.0030992 feet.
inline constexpr double INCHES_PER_CFS_DAY_PER_SQ_MI = 0.0371901;
// The program's recharge factor is twice that; its float must stay the one the
// results were made with.
inline constexpr float DEPTH_FACTOR = static_cast<float>(2.0 * INCHES_PER_CFS_DAY_PER_SQ_MI);
static_assert(std::bit_cast<std::uint32_t>(DEPTH_FACTOR) == std::bit_cast<std::uint32_t>(0.0743802f));
inline constexpr float LN_10 = 2.30258509f;  // stored as 2.30258512

// Completes rows 1 to peakCount (TA and QA from row 2 on, QB, C, DELQ, QC, RECH)
// in peak order, and sets totalRecharge.
void computePeakRecharge(const DaySeries& series, float recessionIndex, float drainageArea, PeakTable& peaks);

}  // namespace kesp
