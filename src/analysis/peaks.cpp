#include "analysis/peaks.h"

#include <algorithm>

#include "station/antecedent.h"

namespace kesp {

EndReason locateFirstRecession(const DaySeries& series, PeakTable& peaks, std::int32_t& firstAfter) {
    const std::int32_t n = series.count;
    const std::int32_t s = series.flag.find(1, n + 1, true);
    if (s > n) return EndReason::NoRecessions;
    const std::int32_t e = series.flag.find(s + 1, n + 1, false);
    if (e > n) return EndReason::NoEndOfFirstRecession;
    peaks.rows[1].TA = static_cast<float>(e - 1);
    peaks.rows[1].QA = series.flow[e - 1];
    firstAfter = e;
    return EndReason::None;
}

EndReason locatePeaks(const DaySeries& series, float recessionIndex, std::int32_t recessionTimeLimit,
                      std::int32_t firstAfter, PeakTable& peaks) {
    const std::int32_t n = series.count;
    std::int32_t r = firstAfter;
    std::int32_t p = 0;
    for (;;) {
        ++p;
        if (p > MAX_PEAKS) return EndReason::TooManyPeaks;
        // The peak is the last day of the highest flow before the next '*' day; day N
        // is never examined.
        const std::int32_t d = series.flag.find(r + 1, n, true);
        std::int32_t candidate = r;
        float highest = series.flow[r];
        for (std::int32_t day = r + 1; day < d; ++day) {
            if (series.flow[day] >= highest) {
                candidate = day;
                highest = series.flow[day];
            }
        }
        if (d >= n) break;  // no recession period after this stretch: no peak

        PeakRow& row = peaks.rows[p];
        row.TP = static_cast<float>(candidate);
        row.QP = series.flow[candidate];
        row.TBC = static_cast<float>(static_cast<double>(row.TP) + criticalTime(recessionIndex));
        row.TS = d;
        const std::int32_t next = series.flag.find(d + 1, n + 1, false);
        std::int64_t last = next - 1;
        if (last - candidate > recessionTimeLimit) last = static_cast<std::int64_t>(candidate) + recessionTimeLimit;
        row.TE = static_cast<std::int32_t>(std::max<std::int64_t>(row.TS, last));
        if (next >= n) break;  // the recession after peak p reaches day N or N - 1: not counted
        r = next;
    }
    peaks.peakCount = p - 1;
    return EndReason::None;
}

}  // namespace kesp
