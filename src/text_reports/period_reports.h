// "kespmon.txt" and "kespqrt.txt": recharge by month and by quarter year, written
// in one loop over the years together with "kespWY.txt".
#pragma once

#include <ostream>
#include <span>

#include "analysis/monthly_recharge.h"
#include "analysis/run_settings.h"

namespace kesp {

inline constexpr float YEAR_TOTAL_LIMIT = -90.0f;     // a month below it makes the year total incomplete
inline constexpr float QUARTER_TOTAL_LIMIT = -99.0f;  // a value below it makes a quarter or water year incomplete

// The values added in order in double and rounded once, or INCOMPLETE_MONTH_VALUE
// when one of them is below `limit`.
float limitedSum(std::span<const float> values, float limit);

// The totals of one calendar year of the period: its months, its year total and
// its quarters, INCOMPLETE_MONTH_VALUE where incomplete.
struct YearTotals {
    float months[12];
    float yearTotal;
    float quarters[4];  // January-March, April-June, July-September, October-December
};
YearTotals yearTotals(const MonthlyRecharge& monthly, std::int32_t year);

// The water years (October to September, each named by the year it ends in) that
// lie wholly in a period of calendar years: those ending in its second to its last
// year. A period of one year has none.
struct WaterYears {
    std::int32_t first;
    std::int32_t last;  // below `first` when there is none
    bool holds(std::int32_t year) const { return year >= first && year <= last; }
};
inline WaterYears waterYearsOf(std::int32_t startYear, std::int32_t endYear) { return {startYear + 1, endYear}; }

// The water year that ends in September: October-December of the year before, then
// the first three quarters of the year; INCOMPLETE_MONTH_VALUE where incomplete.
float waterYearTotal(float octDec, float janMar, float aprJun, float julSep);
// The same for the water year that ends in September of `year`, from the table.
float waterYearTotal(const MonthlyRecharge& monthly, std::int32_t year);

struct PeriodReportFiles {
    std::ostream& monthly;
    std::ostream& quarterly;
    std::ostream& waterYear;
};

void writePeriodReports(PeriodReportFiles files, const ReportSettings& settings, const MonthlyRecharge& monthly);

}  // namespace kesp
