#include "analysis/antecedent_flags.h"

#include "text/render.h"

namespace kesp {

void markAntecedentRecession(Console& console, DaySeries& series, std::int32_t antecedentRequirement) {
    writeFreeForm(console.out, {" FINDING DAYS OF SUFFICIENT ANTECEDENT RECESSION"});
    // `falls` counts the day-to-day changes without a rise that end at day i, so
    // each day costs one comparison however long the requirement.
    std::int32_t falls = 0;
    for (std::int32_t i = 2; i <= series.count; ++i) {
        falls = series.flow[i - 1] >= series.flow[i] ? falls + 1 : 0;
        if (i > antecedentRequirement) series.flag[i] = falls >= antecedentRequirement ? '*' : ' ';
    }
}

}  // namespace kesp
