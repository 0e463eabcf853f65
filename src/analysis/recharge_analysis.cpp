#include "analysis/recharge_analysis.h"

#include "analysis/antecedent_flags.h"
#include "analysis/peaks.h"
#include "analysis/recharge.h"

namespace kesp {

// Out of line: inlined into the dialogue's long function, its loops are compiled as if
// run once (the square roots as calls, the compares not made vector ones).
[[gnu::noinline]] EndReason analyseRecharge(DaySeries& series, std::int32_t antecedentRequirement, float recessionIndex,
                                            std::int32_t recessionTimeLimit, float drainageArea, PeakTable& peaks) {
    markAntecedentRecession(series, antecedentRequirement);
    std::int32_t firstAfter = 0;
    if (const EndReason end = locateFirstRecession(series, peaks, firstAfter); end != EndReason::None) return end;
    if (const EndReason end = locatePeaks(series, recessionIndex, recessionTimeLimit, firstAfter, peaks);
        end != EndReason::None)
        return end;
    computePeakRecharge(series, recessionIndex, drainageArea, peaks);
    return EndReason::None;
}

}  // namespace kesp
