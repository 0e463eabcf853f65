// Why a run ends without results: the program's own conditions, met by a stage of
// the method, after which the run ends normally but writes no reports.
#pragma once

namespace kesp {

enum class EndReason {
    None,                   // the run goes on
    NoDailyValues,          // no data line of the file could be stored
    PeriodOutsideGrid,      // a year of the period lies outside 1891 to 2040
    BreakInPeriod,          // a day without data between days with data
    TooManyDays,            // more days with data than the day series holds
    ZeroFlowNotPositive,    // the flow for days of zero flow is zero or less
    NoRequirement,          // no requirement of antecedent recession for the area
    IndexNotPositive,       // the recession index is zero or less
    NoRecessions,           // no day of sufficient antecedent recession
    NoEndOfFirstRecession,  // the first recession period lasts to the end
    TooManyPeaks,           // more peaks than the peak table holds
};

}  // namespace kesp
