/*
 * Turns the monthly recharge table into year, quarter and water-year totals and writes three
 * reports in one pass over the years. These totals go through limitedSum, where a single value
 * below the limit makes the whole total incomplete. A water year begins in the calendar year
 * before, so the loop carries each year's last quarter into the next pass, while waterYearTotal
 * can work out one such year directly from the table.
 */
#include "text_reports/period_reports.h"

#include "text_reports/water_year_report.h"
#include "text/render.h"

namespace kesp {

float limitedSum(std::span<const float> values, float limit) {
    double sum = 0.0;
    bool incomplete = false;
    for (float v : values) {
        sum += static_cast<double>(v);
        // The test is strict: a value equal to the limit still counts as complete.
        if (v < limit) incomplete = true;
    }
    return incomplete ? INCOMPLETE_MONTH_VALUE : static_cast<float>(sum);
}

YearTotals yearTotals(const MonthlyRecharge& monthly, std::int32_t year) {
    YearTotals totals{};
    // The table is addressed by year slot and by month from 1, the array by month from 0.
    for (int month = 1; month <= 12; ++month) totals.months[month - 1] = monthly.at(year - YEAR_SLOT_OFFSET, month);
    const std::span<const float> months(totals.months);
    // The limits differ: a month of -95 is below -90 and makes the year incomplete, but it is not
    // below -99, so its quarter is still summed.
    totals.yearTotal = limitedSum(months, YEAR_TOTAL_LIMIT);
    for (int q = 0; q < 4; ++q) totals.quarters[q] = limitedSum(months.subspan(3 * q, 3), QUARTER_TOTAL_LIMIT);
    return totals;
}

float waterYearTotal(float octDec, float janMar, float aprJun, float julSep) {
    const float quarters[] = {octDec, janMar, aprJun, julSep};
    return limitedSum(quarters, QUARTER_TOTAL_LIMIT);
}

// Reads the table for `year - 1` as well, so that year must be in it too.
float waterYearTotal(const MonthlyRecharge& monthly, std::int32_t year) {
    const YearTotals before = yearTotals(monthly, year - 1);
    const YearTotals now = yearTotals(monthly, year);
    return waterYearTotal(before.quarters[3], now.quarters[0], now.quarters[1], now.quarters[2]);
}

namespace {

void writeHeading(std::ostream& file, const ReportSettings& settings, const char* requirementLabel) {
    writeFreeForm(file, {"  "});
    writeFreeForm(file, {"STREAMFLOW FILE =                  ", settings.streamflowFileName});
    writeFreeForm(file, {"RECESSION INDEX (DAYS/LOG CYCLE) = ", settings.recessionIndex});
    writeFreeForm(file, {requirementLabel, settings.antecedentRequirement});
    writeFreeForm(file, {"PROGRAM VERSION = 2.0, FEBRUARY 2012 "});
    writeFreeForm(file, {"  "});
}

}  // namespace

void writePeriodReports(PeriodReportFiles files, const ReportSettings& settings, const MonthlyRecharge& monthly) {
    static constexpr Layout monthlyRow("(I6, 13F6.2)");
    static constexpr Layout quarterRow("(I6, 5F8.2)");

    writeHeading(files.monthly, settings, "REQUIREMENT OF ANT. RECESSION  =   ");
    writeFreeForm(files.monthly, {"                        MONTHLY RECHARGE IN INCHES:"});
    writeFreeForm(files.monthly,
                  {"         J     F     M     A     M     J     J     A     S     O     N     D   YEAR"});
    writeHeading(files.quarterly, settings, "REQUIREMENT OF ANTEC. RECESSION =  ");
    writeFreeForm(files.quarterly, {"       QUARTER-YEAR RECHARGE IN INCHES:          "});
    writeFreeForm(files.quarterly, {"       --------------------------------          "});
    writeFreeForm(files.quarterly, {"         JAN-    APR-    JULY-   OCT-    YEAR    "});
    writeFreeForm(files.quarterly, {"         MAR     JUNE    SEPT    DEC     TOTAL   "});
    writeWaterYearHeading(files.waterYear);

    // The rows of a year, gathered and written by code made for their layouts.
    FixedLayoutRows<monthlyRow> monthlyRows(files.monthly);
    FixedLayoutRows<quarterRow> quarterRows(files.quarterly);
    const WaterYears waterYears = waterYearsOf(settings.startYear, settings.endYear);
    double monthlyGrandTotal = 0.0;
    // The zero is never written: for 1990 to 1992 the water years are 1991 and 1992, so the first
    // pass only sets the carried quarter.
    float carriedOctDec = 0.0f;
    for (std::int32_t year = settings.startYear; year <= settings.endYear; ++year) {
        const YearTotals t = yearTotals(monthly, year);
        const float* m = t.months;
        // A month below the limit is left out by itself here, so the other months of an incomplete
        // year still count in the grand total.
        for (int month = 0; month < 12; ++month)
            if (!(m[month] < YEAR_TOTAL_LIMIT)) monthlyGrandTotal += static_cast<double>(m[month]);
        // Rounded to float after each year, so the printed total can differ in its last digits
        // from one sum in double over all months.
        monthlyGrandTotal = static_cast<double>(static_cast<float>(monthlyGrandTotal));
        monthlyRows.row(year, m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], t.yearTotal);
        const float* q = t.quarters;
        // The row must be written before the next line replaces the carried quarter, which still
        // belongs to the year before.
        if (waterYears.holds(year)) writeWaterYearRow(files.waterYear, year, carriedOctDec, q[0], q[1], q[2]);
        carriedOctDec = q[3];
        quarterRows.row(year, q[0], q[1], q[2], q[3], t.yearTotal);
    }
    // Rows are gathered, so both tables are finished before the closing lines go to the monthly
    // file; otherwise those lines could come ahead of rows still held.
    monthlyRows.finish();
    quarterRows.finish();

    writeFreeForm(files.monthly, {" "});
    writeFreeForm(files.monthly,
                  {"                TOTAL OF MONTHLY AMOUNTS  = ", static_cast<float>(monthlyGrandTotal)});
    writeFreeForm(files.monthly, {" "});
    writeFreeForm(files.monthly, {" RESULTS ON THE MONTHLY TIME SCALE SHOULD BE USED WITH CAUTION. "});
    writeFreeForm(files.monthly, {" FILES KESPQRT.TXT AND KESPSUM.TXT GIVE RESULTS AT THE CORRECT  "});
    writeFreeForm(files.monthly, {" TIME SCALES (QUARTER YEAR, YEAR, OR MORE).  "});
}

}  // namespace kesp
