#include "analysis/recharge_analysis.h"

#include "analysis/antecedent_flags.h"
#include "analysis/peaks.h"
#include "analysis/recharge.h"

namespace kesp {

Outcome analyseRecharge(Console& console, DaySeries& series, std::int32_t antecedentRequirement, float recessionIndex,
                        std::int32_t recessionTimeLimit, float drainageArea, PeakTable& peaks) {
    markAntecedentRecession(console, series, antecedentRequirement);
    std::int32_t firstAfter = 0;
    if (const Outcome o = locateFirstRecession(console, series, peaks, firstAfter); o != Outcome::Continue) return o;
    if (const Outcome o = locatePeaks(console, series, recessionIndex, recessionTimeLimit, firstAfter, peaks);
        o != Outcome::Continue)
        return o;
    computePeakRecharge(series, recessionIndex, drainageArea, peaks);
    return Outcome::Continue;
}

}  // namespace kesp
