// kesp-report.html: one self-contained page (inline SVG and CSS, nothing fetched,
// no script) with the summary and the cautions of the program and of the record,
// the hydrograph of the whole period, a panel per water year that shows the method
// at work, the streamflow, base flow and recharge by water year and the recharge by
// quarter year.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kesp_report/context.h"
#include "kesp_report/outputs.h"
#include "kesp_report/reproduce.h"

namespace kesp {

// The days of the whole period as the overview draws them, per pixel column of
// `columns` across the `axisDays` days from day `axisFirst` on: the lowest and
// highest flow of a column's days, the sum of their base flows and their number,
// and whether one of them is a recession day or has a qualifier; and the lowest
// flow above zero and the highest of all (0 where there is none). A day before
// the axis falls in the first column, after it in the last. `columnByColumn`
// false takes the days one by one, the general way the tests compare with.
struct DayColumns {
    std::vector<float> low, high;
    std::vector<double> baseSum;
    std::vector<int> days;
    std::vector<char> recession, marked;
    double lowest = 0, highest = 0;
    std::int32_t axisFirst = 0;
    std::int64_t axisDays = 1;
    // The column of the day at `position` of `series`.
    std::size_t columnOf(const DaySeries& series, std::int32_t position) const;
};
DayColumns dayColumns(const DaySeries& series, const RunContext& context, std::int32_t axisFirst, std::int64_t axisDays,
                      int columns, bool columnByColumn = true);

// kesp-report.html to `files`, a part at a time.
void writeHtmlReport(const ReproducedRun& run, const RunContext& context, TextFiles& files);
// The same held in memory.
std::string htmlReport(const ReproducedRun& run, const RunContext& context);

}  // namespace kesp
