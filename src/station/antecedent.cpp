#include "station/antecedent.h"

#include <cmath>

#include "station/single_power.h"
#include "text/numbers.h"

namespace kesp {

std::optional<std::int32_t> defaultAntecedentRequirement(float drainageArea) {
    // A zero area, like a negative one, has no meaningful requirement and would put
    // infinite recharge into every report.
    if (!(drainageArea > 0.0f)) return std::nullopt;
    for (int n = 1; n <= LARGEST_DEFAULT_REQUIREMENT; ++n) {
        const float p = singlePower(drainageArea, AREA_EXPONENT);
        if (static_cast<float>(n) > p) return n;
    }
    return std::nullopt;
}

TimeLimit recessionTimeLimit(float recessionIndex, std::int32_t antecedentRequirement) {
    const std::int32_t limit = truncateToInt(criticalTime(recessionIndex));
    if (limit < antecedentRequirement) return {antecedentRequirement, true};
    return {limit, false};
}

}  // namespace kesp
