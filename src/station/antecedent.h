// The requirement of antecedent recession and the time limit for the end of recession.
#pragma once

#include <cstdint>
#include <optional>

namespace kesp {

inline constexpr float CRITICAL_TIME_FACTOR = 0.2144f;  // critical time per day of recession index
inline constexpr float AREA_EXPONENT = 0.2f;
inline constexpr int LARGEST_DEFAULT_REQUIREMENT = 10;
// The user may raise the default requirement by 0 to this many days.
inline constexpr std::int32_t LARGEST_REQUIREMENT_INCREASE = 3;

// The default requirement: the first N from 1 to 10 greater than the area to the
// power 0.2; none when there is no such N, or when the area is not positive.
std::optional<std::int32_t> defaultAntecedentRequirement(float drainageArea);

// The critical time after a peak, days: the factor times the recession index,
// formed in double and not rounded. The time limit for the end of recession is its
// whole part, the critical time of a peak (TBC) the peak day plus it, and the peak
// file shows it rounded to a float.
inline double criticalTime(float recessionIndex) {
    return static_cast<double>(CRITICAL_TIME_FACTOR) * static_cast<double>(recessionIndex);
}

// The time limit for the end of recession: the whole part of the critical time,
// raised to the requirement when it is below it (results may then be questionable).
struct TimeLimit {
    std::int32_t days = 0;
    bool raised = false;
};
TimeLimit recessionTimeLimit(float recessionIndex, std::int32_t antecedentRequirement);

}  // namespace kesp
