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

// The whole part of 0.2144 times the recession index, the product formed in double.
std::int32_t computeRecessionTimeLimit(float recessionIndex);

// The critical time shown in the reports: the same product rounded to a float.
float criticalTime(float recessionIndex);

// Asks whether the default requirement is kept or raised by 0 to 3 days, then
// raises the time limit to the requirement when it is below it.
void chooseAntecedentRequirement(Console& console, std::int32_t& antecedentRequirement,
                                 std::int32_t& recessionTimeLimit);

}  // namespace kesp
