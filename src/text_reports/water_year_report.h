// "kespWY.txt": recharge by water year, October to September.
#pragma once

#include <cstdint>
#include <ostream>

namespace kesp {

void writeWaterYearHeading(std::ostream& file);

// The row of the water year that ends in September of `year`, from the quarter
// totals October-December of year - 1 and January-March, April-June, July-September of year.
void writeWaterYearRow(std::ostream& file, std::int32_t year, float octDec, float janMar, float aprJun, float julSep);

}  // namespace kesp
