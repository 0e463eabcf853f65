// The requirement of antecedent recession and the time limit for the end of recession.
#pragma once

#include <cstdint>

#include "text/console.h"

namespace kesp {

inline constexpr float CRITICAL_TIME_FACTOR = 0.2144f;  // critical time per day of recession index
inline constexpr float AREA_EXPONENT = 0.2f;
inline constexpr int LARGEST_DEFAULT_REQUIREMENT = 10;

// The default requirement: the first N from 1 to 10 greater than the area to the
// power 0.2. Ends the run when there is none, or when the area is not positive.
Outcome defaultAntecedentRequirement(Console& console, float drainageArea, std::int32_t& antecedentRequirement);

// The critical time after a peak, days: the factor times the recession index,
// formed in double and not rounded. The time limit for the end of recession is its
// whole part, the critical time of a peak (TBC) the peak day plus it, and the peak
// file shows it rounded to a float.
inline double criticalTime(float recessionIndex) {
    return static_cast<double>(CRITICAL_TIME_FACTOR) * static_cast<double>(recessionIndex);
}

// The whole part of the critical time.
std::int32_t computeRecessionTimeLimit(float recessionIndex);

// Asks whether the default requirement is kept or raised by 0 to 3 days, then
// raises the time limit to the requirement when it is below it.
void chooseAntecedentRequirement(Console& console, std::int32_t& antecedentRequirement,
                                 std::int32_t& recessionTimeLimit);

}  // namespace kesp
