/*
 * Appends one run's line to the summary stream, with the results or a note in their place. The
 * choice rests on recordComplete alone, and the mean yearly recharge is worked out just for a
 * complete record.
 */
#include "text_reports/summary_report.h"

#include "text/render.h"

namespace kesp {

float meanYearlyRecharge(float totalRecharge, std::int32_t startYear, std::int32_t endYear) {
    // Both end years count, so 1982 to 2010 is 29 years; an end year just before the start year
    // would make the divisor zero.
    auto years = static_cast<float>(endYear - startYear + 1);
    return static_cast<float>(static_cast<double>(totalRecharge) / static_cast<double>(years));
}

void writeSummaryReport(std::ostream& file, const ReportSettings& settings, const DaySeries& series,
                        const PeakTable& peaks) {
    // Both layouts begin alike, so station, area and years line up whichever is used; A32 is
    // exactly the note's length, blanks included.
    static constexpr Layout complete("(A12, 1X, F6.2, 2X, I4, '-', I4, I6, 3X, I8, 3X, F7.1, F11.3)");
    static constexpr Layout incomplete("(A12, 1X, F6.2, 2X, I4, '-', I4, A32)");
    if (recordComplete(series)) {
        writeFixedLayout(file, complete,
                         {settings.stationName, settings.drainageArea, settings.startYear, settings.endYear,
                          settings.antecedentRequirement, peaks.peakCount, settings.recessionIndex,
                          meanYearlyRecharge(peaks.totalRecharge, settings.startYear, settings.endYear)});
    } else {
        writeFixedLayout(file, incomplete,
                         {settings.stationName, settings.drainageArea, settings.startYear, settings.endYear,
                          " *** record is not complete *** "});
    }
}

}  // namespace kesp
