// The peaks of the series, one row each, with the values of the recharge analysis.
#pragma once

#include <cstdint>

namespace kesp {

inline constexpr int MAX_PEAKS = 6000;

// Day numbers are positions in the day series; flows in cfs; RECH in inches.
struct PeakRow {
    float TP = 0;          // day of the peak (a whole number)
    std::int32_t TS = 0;   // first day of the recession period after the peak
    std::int32_t TE = 0;   // last day of that period used for the peak
    float TA = 0;          // day at which the curve before the peak is anchored
    float TBC = 0;         // critical time of the peak: TP plus the critical time after a peak
    float QP = 0;          // flow on the peak day
    float QA = 0;          // flow of the curve before the peak at TA
    float QB = 0;          // that curve carried on to TBC
    float QC = 0;          // the curve after the peak at TBC: QB + DELQ
    float C = 0;           // coefficient of the extra flow decaying with 1 / sqrt(t - TP)
    float DELQ = 0;        // rise of the recession curve at TBC
    float RECH = 0;        // recharge of the peak over the drainage area
};

struct PeakTable {
    PeakRow rows[MAX_PEAKS + 1];  // rows 1 to peakCount are meaningful
    std::int32_t peakCount = 0;
    float totalRecharge = 0;  // sum of RECH over the counted peaks
};

}  // namespace kesp
