#include "analysis/antecedent_flags.h"

#include <algorithm>


namespace kesp {

void markAntecedentRecession(DaySeries& series, std::int32_t antecedentRequirement) {
    // Every day starts blank; the first A days are not tested and stay so.
    std::fill(series.flag + 1, series.flag + series.count + 1, ' ');
    // `falls` counts the day-to-day changes without a rise that end at day i, so
    // each day costs one comparison however long the requirement.
    std::int32_t falls = 0;
    for (std::int32_t i = 2; i <= series.count; ++i) {
        falls = series.flow[i - 1] >= series.flow[i] ? falls + 1 : 0;
        if (i > antecedentRequirement) series.flag[i] = falls >= antecedentRequirement ? '*' : ' ';
    }
}

}  // namespace kesp
