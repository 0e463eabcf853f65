#include "analysis/recharge.h"

#include <cmath>

#include "station/single_power.h"

namespace kesp {

namespace {

// 10 to the power -(t - ta) / k: the exponent is formed in double and rounded to
// float, and the power is the single-precision one.
float tenToMinus(double t, float ta, float k) {
    float exponent = static_cast<float>(-(t - static_cast<double>(ta)) / static_cast<double>(k));
    return singlePower(RECESSION_BASE, exponent);
}

// The curve before a peak, anchored at (ta, qa), at day t: qa * 10^(-(t - ta) / k).
double recessionCurve(float qa, float ta, double t, float k) {
    return static_cast<double>(qa) * static_cast<double>(tenToMinus(t, ta, k));
}

}  // namespace

void computePeakRecharge(const DaySeries& series, float recessionIndex, float drainageArea, PeakTable& peaks) {
    const float k = recessionIndex;
    peaks.totalRecharge = 0.0f;
    // ln 10 x DA: carried in double for row 1, rounded to float once for the rows after it.
    const double areaFactorRow1 = static_cast<double>(LN_10) * static_cast<double>(drainageArea);
    const double areaFactorLater = static_cast<double>(static_cast<float>(areaFactorRow1));

    for (std::int32_t p = 1; p <= peaks.peakCount; ++p) {
        PeakRow& row = peaks.rows[p];
        const PeakRow* previous = p >= 2 ? &peaks.rows[p - 1] : nullptr;
        if (previous != nullptr) {
            row.TA = previous->TBC;
            row.QA = previous->QC;
        }
        row.QB = static_cast<float>(recessionCurve(row.QA, row.TA, row.TBC, k));

        // S: sum of sqrt(t - TP) x (flow(t) - expected flow without this peak).
        float sum = 0.0f;
        double lastSum = 0.0;  // the sum after its final addition, before any rounding
        for (std::int32_t t = row.TS; t <= row.TE; ++t) {
            const double day = t;
            double expected;
            if (previous == nullptr || day > static_cast<double>(previous->TBC)) {
                expected = recessionCurve(row.QA, row.TA, day, k);
            } else {
                // Before the previous peak's critical time its own extra flow still decays.
                float root = static_cast<float>(std::sqrt(day - static_cast<double>(previous->TP)));
                expected = recessionCurve(previous->QA, previous->TA, day, k) +
                           static_cast<double>(previous->C) / static_cast<double>(root);
            }
            double term =
                std::sqrt(day - static_cast<double>(row.TP)) * (static_cast<double>(series.flow[t]) - expected);
            lastSum = static_cast<double>(sum) + term;
            sum = static_cast<float>(lastSum);
        }
        // For row 1 the last addition is not rounded before the division by n.
        const double s = p == 1 ? lastSum : static_cast<double>(sum);
        const double n = static_cast<double>(row.TE - row.TS + 1);
        const double c = s / n;
        const double delq = c / std::sqrt(static_cast<double>(row.TBC) - static_cast<double>(row.TP));
        const double areaFactor = p == 1 ? areaFactorRow1 : areaFactorLater;
        row.C = static_cast<float>(c);
        row.DELQ = static_cast<float>(delq);
        row.RECH = static_cast<float>(static_cast<double>(DEPTH_FACTOR) * delq * static_cast<double>(k) / areaFactor);
        row.QC = static_cast<float>(static_cast<double>(row.QB) + delq);
        peaks.totalRecharge = peaks.totalRecharge + row.RECH;
    }
}

}  // namespace kesp
