/*
 * Converts number text to floats and 32-bit integers, in free form or from fixed-width fields. The
 * free-form parsers try a plain conversion first and fall back to splitNumber, which checks the
 * whole text and cuts it into parts; the fixed parser drops blanks and goes straight there.
 * toFloat then builds the value from the parts. Text that is not a number, or is too large for a
 * float, comes back as nullopt, while a value too small becomes zero.
 */
#include "text/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace kesp {

namespace {

// The parts of a number as written: sign, mantissa digits, point, exponent.
struct NumberParts {
    bool negative = false;
    // The views point into the text given to splitNumber, which must outlive the parts.
    std::string_view integerDigits;
    std::string_view fractionDigits;
    bool hasPoint = false;
    bool hasExponent = false;
    std::int64_t exponent = 0;  // saturated far beyond any float's range
    std::string_view mantissa;  // the digits and the point, without the sign
};

enum class ExponentStyle {
    FreeForm,  // a letter E, D or Q with an optional sign
    Fixed,     // a letter E or D with an optional sign, or a sign alone
};

bool isExponentLetter(char c, ExponentStyle style) {
    switch (c) {
        case 'E':
        case 'e':
        case 'D':
        case 'd': return true;
        case 'Q':
        case 'q': return style == ExponentStyle::FreeForm;
        default: return false;
    }
}

// Accepts the text only if all of it is a number: "-12.5E-3" gives negative, "12", "5" and
// exponent -3, while a stray character anywhere gives nullopt.
std::optional<NumberParts> splitNumber(std::string_view s, ExponentStyle style) {
    NumberParts parts;
    size_t pos = 0;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) parts.negative = s[pos++] == '-';
    const size_t mantissaStart = pos;
    size_t start = pos;
    while (pos < s.size() && isDigit(s[pos])) ++pos;
    parts.integerDigits = s.substr(start, pos - start);
    if (pos < s.size() && s[pos] == '.') {
        parts.hasPoint = true;
        start = ++pos;
        while (pos < s.size() && isDigit(s[pos])) ++pos;
        parts.fractionDigits = s.substr(start, pos - start);
    }
    // One side of the point may be empty, as in "5." or ".5", but not both.
    if (parts.integerDigits.empty() && parts.fractionDigits.empty()) return std::nullopt;
    parts.mantissa = s.substr(mantissaStart, pos - mantissaStart);
    if (pos == s.size()) return parts;
    parts.hasExponent = true;
    bool letter = isExponentLetter(s[pos], style);
    // A bare sign starts the exponent, so "1.5-3" means 1.5E-3. It is not stepped over here,
    // because the sign test below must still read it.
    bool signOnly = style == ExponentStyle::Fixed && (s[pos] == '+' || s[pos] == '-');
    if (!letter && !signOnly) return std::nullopt;
    if (letter) ++pos;
    bool negativeExponent = false;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) negativeExponent = s[pos++] == '-';
    if (pos == s.size()) return std::nullopt;
    std::int64_t exponent = 0;
    for (; pos < s.size(); ++pos) {
        if (!isDigit(s[pos])) return std::nullopt;
        // Growth stops below 1,000,000,000, so a long exponent cannot overflow; its remaining
        // characters are still checked to be digits.
        if (exponent < 100'000'000) exponent = exponent * 10 + (s[pos] - '0');
    }
    parts.exponent = negativeExponent ? -exponent : exponent;
    return parts;
}

// The nearest float to the value of the parts, with `impliedDecimals` applied when
// no point was written; nullopt when it lies beyond the float range. A value too
// small for a float becomes zero of its sign.
std::optional<float> toFloat(const NumberParts& parts, int impliedDecimals) {
    float zero = parts.negative ? -0.0f : 0.0f;
    if (!parts.hasExponent && (parts.hasPoint || impliedDecimals == 0)) {
        // Plain digits with at most a point: converted as they stand.
        float value = 0.0f;
        auto result = std::from_chars(parts.mantissa.data(), parts.mantissa.data() + parts.mantissa.size(), value);
        // from_chars reports overflow and underflow alike. With no nonzero digit before the point
        // the value is below 1, so it must be underflow.
        if (result.ec == std::errc::result_out_of_range) {
            if (parts.integerDigits.find_first_not_of('0') == std::string_view::npos) return zero;
            return std::nullopt;
        }
        if (result.ec != std::errc() || result.ptr != parts.mantissa.data() + parts.mantissa.size())
            return std::nullopt;
        return parts.negative ? -value : value;
    }
    std::string digits;
    digits.reserve(parts.integerDigits.size() + parts.fractionDigits.size() + 24);
    digits.append(parts.integerDigits);
    digits.append(parts.fractionDigits);
    // The point is folded into the exponent: "12.5E3" becomes digits "125" with exponent 3 - 1 =
    // 2, and "1234" with two implied decimals becomes 1234e-2, or 12.34.
    std::int64_t exponent = parts.exponent - static_cast<std::int64_t>(parts.fractionDigits.size());
    if (!parts.hasPoint) exponent -= impliedDecimals;
    size_t firstNonZero = digits.find_first_not_of('0');
    if (firstNonZero == std::string::npos) return zero;
    // Leading zeros must go before the digits are counted, or the magnitude below would come out
    // too high.
    digits.erase(0, firstNonZero);
    // Decimal position of the leading digit, to tell underflow from overflow.
    std::int64_t magnitude = exponent + static_cast<std::int64_t>(digits.size()) - 1;
    // Floats span roughly 1e-45 to 3e38, so beyond 60 either way the answer is known without
    // converting. Nearer values are left to from_chars, and the sign of the magnitude then tells
    // which limit was passed.
    if (magnitude > 60) return std::nullopt;
    if (magnitude < -60) return zero;
    digits += 'e';
    char exponentText[24];
    auto written = std::to_chars(exponentText, exponentText + sizeof exponentText, exponent);
    digits.append(exponentText, written.ptr);
    float value = 0.0f;
    auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        if (magnitude < 0) return zero;
        return std::nullopt;
    }
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) return std::nullopt;
    return parts.negative ? -value : value;
}

}  // namespace

// Drops the fraction toward zero and clamps to the 32-bit range; NaN gives 0. The tests come
// before the cast because casting a value out of range is undefined.
std::int32_t truncateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

std::optional<float> parseFreeFormReal(std::string_view text) {
    float plain = 0.0f;
    if (parsePlainDecimal(text, plain)) return plain;
    auto parts = splitNumber(text, ExponentStyle::FreeForm);
    if (!parts) return std::nullopt;
    return toFloat(*parts, 0);
}

std::optional<std::int32_t> parseFreeFormInteger(std::string_view text) {
    std::int32_t plain = 0;
    if (parsePlainWholeNumber(text, plain)) return plain;
    auto parts = splitNumber(text, ExponentStyle::FreeForm);
    if (!parts) return std::nullopt;
    if (!parts->hasPoint && !parts->hasExponent) {
        std::int64_t value = 0;
        for (char c : parts->integerDigits) {
            value = value * 10 + (c - '0');
            // The limit is one above the largest int32 so that -2147483648 can pass; the positive
            // 2147483648 is turned away after the sign is applied. Testing at each digit also
            // keeps the 64-bit value from overflowing.
            if (value > 2147483648LL) return std::nullopt;
        }
        if (parts->negative) value = -value;
        if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
        return static_cast<std::int32_t>(value);
    }
    // A point or exponent sends the text through a float: "12.7" gives 12, "16777217." gives
    // 16777216 through rounding, and "3E9" is clamped to 2147483647 rather than refused.
    auto real = toFloat(*parts, 0);
    if (!real) return std::nullopt;
    return truncateToInt(*real);
}

// Blanks count for nothing wherever they stand, so "1 234" with two implied decimals reads as
// 12.34. A blank field or a lone sign is 0.
std::optional<float> parseFixedReal(std::string_view field, int impliedDecimals) {
    std::string compact;
    compact.reserve(field.size());
    for (char c : field)
        if (c != ' ') compact += c;
    if (compact.empty() || compact == "+" || compact == "-") return 0.0f;
    auto parts = splitNumber(compact, ExponentStyle::Fixed);
    if (!parts) return std::nullopt;
    return toFloat(*parts, impliedDecimals);
}

}  // namespace kesp
