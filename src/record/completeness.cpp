#include "record/completeness.h"

#include <cstring>

#include "text/render.h"

namespace kesp {

CompletenessMarks::CompletenessMarks() { std::memset(marks_, 0, sizeof marks_); }

void printCompletenessTable(Console& console, const DailyFlowGrid& grid, std::int32_t firstYear,
                            std::int32_t lastYear, CompletenessMarks& marks) {
    static constexpr Layout row("(I6, 2X, 12A2)");
    writeFreeForm(console.out, {"                 MONTH  "});
    writeFreeForm(console.out, {" YEAR   J F M A M J J A S O N D"});
    for (std::int32_t year = firstYear; year <= lastYear; ++year) {
        if (!hasYearSlot(year)) continue;
        int slot = year - YEAR_SLOT_OFFSET;
        char text[12][2] = {};
        for (int month = 1; month <= 12; ++month) {
            char mark = '.';
            for (int day = 1; day <= 31; ++day)
                if (grid.at(slot, month, day) == MISSING_FLOW) mark = 'X';
            marks.at(slot, month) = mark;
            text[month - 1][0] = mark;
        }
        auto m = [&](int month) { return std::string_view(text[month - 1], 1); };
        writeFixedLayout(console.out, row,
                         {year, m(1), m(2), m(3), m(4), m(5), m(6), m(7), m(8), m(9), m(10), m(11), m(12)});
    }
    writeFreeForm(console.out, {" "});
    writeFreeForm(console.out, {" COMPLETE RECORD = .      INCOMPLETE = X  "});
    writeFreeForm(console.out, {" "});
}

}  // namespace kesp
