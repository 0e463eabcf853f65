/*
 * Writes the water-year table: the heading first, then one row per call with the total of four
 * quarters, which waterYearTotal forms.
 */
#include "text_reports/water_year_report.h"

#include "text_reports/period_reports.h"
#include "text/render.h"

namespace kesp {

void writeWaterYearHeading(std::ostream& file) {
    writeFreeForm(file, {" "});
    writeFreeForm(file, {"Results on the basis of the "});
    writeFreeForm(file, {"water year (Oct 1 to Sept 30) "});
    writeFreeForm(file, {" "});
    writeFreeForm(file, {"      Year                Total "});
    writeFreeForm(file, {"-------------------       ----- "});
}

void writeWaterYearRow(std::ostream& file, std::int32_t year, float octDec, float janMar, float aprJun, float julSep) {
    // The label spans two calendar years: year 1983 prints "Oct 1982 to Sept 1983". The layout has
    // room for five F8.2 values, but the row passes one.
    static constexpr Layout row("('Oct ', I4, ' to Sept ', I4, 3X, 5F8.2)");
    writeFixedLayout(file, row, {year - 1, year, waterYearTotal(octDec, janMar, aprJun, julSep)});
}

}  // namespace kesp
