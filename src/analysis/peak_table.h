// The peaks of the series, one row each, with the values of the recharge analysis.
#pragma once

#include <cstdint>

namespace kesp {

inline constexpr int MAX_PEAKS = 6000;

// Day numbers are positions in the day series; flows in cfs; RECH in inches.
struct PeakRow {
    float TP;         // day of the peak (a whole number)
    std::int32_t TS;  // first day of the recession period after the peak
    std::int32_t TE;  // last day of that period used for the peak
    float TA;         // day at which the curve before the peak is anchored
    float TBC;        // critical time of the peak: TP plus the critical time after a peak
    float QP;         // flow on the peak day
    float QA;         // flow of the curve before the peak at TA
    float QB;         // that curve carried on to TBC
    float QC;         // the curve after the peak at TBC: QB + DELQ
    float C;          // coefficient of the extra flow decaying with 1 / sqrt(t - TP)
    float DELQ;       // rise of the recession curve at TBC
    float RECH;       // recharge of the peak over the drainage area
};

// Rows 1 to peakCount are meaningful; a new table leaves its rows untouched, as the
// analysis writes each row it reads (a table made with value-initialization is zeroed).
struct PeakTable {
    PeakRow rows[MAX_PEAKS + 1];
    std::int32_t peakCount = 0;
    float totalRecharge = 0;  // sum of RECH over the counted peaks
};

}  // namespace kesp
