/*
 * Turns the monthly recharge of the period into three tables: by month, by calendar quarter and by
 * water year. One pass over the years feeds all three, and the October to December sum of each
 * year is carried into the next pass for the water-year row. Months below a limit count as
 * incomplete and turn the sums that include them into a marker value.
 */
#include "reports/period_reports.h"

#include "reports/water_year_report.h"
#include "text/render.h"

namespace kesp {

// A single value below the limit replaces the whole sum with INCOMPLETE_MONTH_VALUE; a value equal
// to the limit still counts. An empty span gives 0.
float limitedSum(std::span<const float> values, float limit) {
    double sum = 0.0;
    bool incomplete = false;
    for (float v : values) {
        sum += static_cast<double>(v);
        if (v < limit) incomplete = true;
    }
    return incomplete ? INCOMPLETE_MONTH_VALUE : static_cast<float>(sum);
}

namespace {

// Both requirement labels passed in are 35 characters long, like the two labels here, so the
// fields after them start in the same column.
void writeHeading(std::ostream& file, const ReportSettings& settings, const char* requirementLabel) {
    writeFreeForm(file, {"  "});
    writeFreeForm(file, {"STREAMFLOW FILE =                  ", settings.streamflowFileName});
    writeFreeForm(file, {"RECESSION INDEX (DAYS/LOG CYCLE) = ", settings.recessionIndex});
    writeFreeForm(file, {requirementLabel, settings.antecedentRequirement});
    writeFreeForm(file, {"PROGRAM VERSION = 2.0, FEBRUARY 2012 "});
    writeFreeForm(file, {"  "});
}

}  // namespace

void writePeriodReports(Console& console, PeriodReportFiles files, const ReportSettings& settings,
                        const MonthlyRecharge& monthly) {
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

    double monthlyGrandTotal = 0.0;
    float carriedOctDec = 0.0f;
    for (std::int32_t year = settings.startYear; year <= settings.endYear; ++year) {
        const int slot = year - YEAR_SLOT_OFFSET;
        float m[12];
        for (int month = 1; month <= 12; ++month) {
            m[month - 1] = monthly.at(slot, month);
            // Incomplete months are left out one by one: a year with May missing shows the marker
            // as its total, yet its other eleven months still enter the grand total.
            if (!(m[month - 1] < YEAR_TOTAL_LIMIT)) monthlyGrandTotal += static_cast<double>(m[month - 1]);
        }
        // The running total is cut to float precision once a year, not once at the end; moving
        // this out of the loop can change the last digits printed.
        monthlyGrandTotal = static_cast<double>(static_cast<float>(monthlyGrandTotal));
        // Sums the unrounded months, so printed figures may not add up: three months of 0.004
        // print as 0.00 each, but their quarter, 0.012, prints as 0.01.
        const float yearTotal = limitedSum(m, YEAR_TOTAL_LIMIT);
        writeFixedLayout(files.monthly, monthlyRow,
                         {year, m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], yearTotal});

        const std::span<const float> months(m);
        const float janMar = limitedSum(months.subspan(0, 3), QUARTER_TOTAL_LIMIT);
        const float aprJun = limitedSum(months.subspan(3, 3), QUARTER_TOTAL_LIMIT);
        const float julSep = limitedSum(months.subspan(6, 3), QUARTER_TOTAL_LIMIT);
        // Must run before carriedOctDec is replaced below, since it needs the previous year's
        // quarter. The first year has none and gets no row: 1990 to 1992 gives rows for 1991 and
        // 1992, and a one-year period gives none.
        if (year > settings.startYear) writeWaterYearRow(files.waterYear, year, carriedOctDec, janMar, aprJun, julSep);
        const float octDec = limitedSum(months.subspan(9, 3), QUARTER_TOTAL_LIMIT);
        carriedOctDec = octDec;
        writeFixedLayout(files.quarterly, quarterRow, {year, janMar, aprJun, julSep, octDec, yearTotal});
    }

    writeFreeForm(files.monthly, {" "});
    writeFreeForm(files.monthly,
                  {"                TOTAL OF MONTHLY AMOUNTS  = ", static_cast<float>(monthlyGrandTotal)});
    writeFreeForm(files.monthly, {" "});
    writeFreeForm(files.monthly, {" RESULTS ON THE MONTHLY TIME SCALE SHOULD BE USED WITH CAUTION. "});
    writeFreeForm(files.monthly, {" FILES KESPQRT.TXT AND KESPSUM.TXT GIVE RESULTS AT THE CORRECT  "});
    writeFreeForm(files.monthly, {" TIME SCALES (QUARTER YEAR, YEAR, OR MORE).  "});

    writeFreeForm(console.out, {" "});
    writeFreeForm(console.out, {" "});
    writeFreeForm(console.out, {"MONTHLY RESULTS ARE WRITTEN TO FILE \"kespmon.txt\" "});
    writeFreeForm(console.out, {"...AND QUARTER-YEAR RESULTS TO FILE \"kespqrt.txt\" "});
}

}  // namespace kesp
