/*
 * Writes one summary line for the run and tells the user on the console how it went. A complete
 * record gets the results, with the mean yearly recharge; otherwise a notice takes their place
 * after the same station, area and period.
 */
#include "reports/summary_report.h"

#include "text/render.h"

namespace kesp {

// Both end years count: 1991 to 2000 is 10 years, so a total of 95 gives 9.5. An endYear just
// before startYear would make the divisor zero.
float meanYearlyRecharge(float totalRecharge, std::int32_t startYear, std::int32_t endYear) {
    auto years = static_cast<float>(endYear - startYear + 1);
    return static_cast<float>(static_cast<double>(totalRecharge) / static_cast<double>(years));
}

void writeSummaryReport(Console& console, std::ostream& file, const ReportSettings& settings, const DaySeries& series,
                        const PeakTable& peaks) {
    static constexpr Layout complete("(A12, 1X, F6.2, 2X, I4, '-', I4, I6, 3X, I8, 3X, F7.1, F11.3)");
    static constexpr Layout incomplete("(A12, 1X, F6.2, 2X, I4, '-', I4, A32)");
    writeFreeForm(console.out, {" "});
    // One absent day is enough to withhold the results: 1990 to 1991 expects 730 days, so data
    // starting on 1 February 1990 give 699 and the notice.
    if (series.count == series.expectedCount) {
        writeFixedLayout(file, complete,
                         {settings.stationName, settings.drainageArea, settings.startYear, settings.endYear,
                          settings.antecedentRequirement, peaks.peakCount, settings.recessionIndex,
                          meanYearlyRecharge(peaks.totalRecharge, settings.startYear, settings.endYear)});
        writeFreeForm(console.out, {" "});
        writeFreeForm(console.out, {"SUMMARY RESULTS WRITTEN TO FILE \"kespsum.txt\" "});
    } else {
        writeFreeForm(console.out, {" "});
        writeFreeForm(console.out, {"SUMMARY RESULTS ARE NOT WRITTEN TO FILE "});
        writeFreeForm(console.out, {"OUTKESP.SUM BECAUSE RECORD IS NOT COMPLETE"});
        writeFreeForm(console.out, {"FOR THE TIME PERIOD OF INTEREST. "});
        writeFixedLayout(file, incomplete,
                         {settings.stationName, settings.drainageArea, settings.startYear, settings.endYear,
                          " *** record is not complete *** "});
    }
}

}  // namespace kesp
