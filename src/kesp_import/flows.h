// The flows of a record brought in: their units, their conversion to cfs with as
// many significant digits as they were written with, and the cells that mean a
// day without a flow.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kesp {

enum class FlowUnit { Cfs, CubicMetresPerSecond, LitresPerSecond };

// The unit a name says, in any letter case: cfs, ft3/s, ft^3/s, m3/s, m^3/s, cms,
// l/s; nullopt for any other.
std::optional<FlowUnit> flowUnitNamed(std::string_view name);
std::string_view unitText(FlowUnit unit);  // "cfs", "m3/s", "l/s"

// A number as written: its value and its significant digits (from the first digit
// that is not zero to the last digit written, trailing zeros included; 0 for zero).
// An optional sign, digits with at most one point and an optional exponent; with
// `decimalComma` a comma may stand for the point. nullopt for anything else.
struct WrittenNumber {
    double value = 0;
    int significantDigits = 0;
};
std::optional<WrittenNumber> readWrittenNumber(std::string_view text, bool decimalComma = false);

// The longest flow text written out; kesp reads 180 characters of a line.
inline constexpr std::size_t LONGEST_FLOW_TEXT = 40;

// `value` rounded to `digits` significant digits (1 to 17), as a plain decimal
// without exponent: trailing zeros of the digits kept, zeros added before the
// point where the value needs them (4.414e+02 to 4 digits: "441.4"; 4.358e+04 to
// 3: "43600"). Zero is "0".
std::string plainDecimal(double value, int digits);

// What a flow cell gives.
struct FlowCell {
    enum class Kind {
        Flow,        // `text`: the flow in cfs as written out
        NoFlow,      // a day without a flow; `text`: its kind as counted
        Unreadable,  // `text`: why
    };
    Kind kind = Kind::NoFlow;
    std::string text;
};

// A flow cell in `unit`. Days without a flow: an empty cell ("empty"), the marks
// of a missing value (NA, NaN, null, ...) and the qualifier words of agency records
// (Ice, Eqp, ...) as written, negative flows ("negative", or the sentinel itself
// for -99, -999, -9999 and the like). A flow in cfs written as plain digits with at
// most one point passes as its text; any other, and every converted flow, is
// written with its significant digits, at least two after a change of units.
FlowCell readFlowCell(std::string_view cell, FlowUnit unit, bool decimalComma);

}  // namespace kesp
