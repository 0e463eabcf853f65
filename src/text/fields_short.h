// The short ways of the number fields of fields.h, for the values of the tables:
// integers of at most 8 digits and reals of 1 to 7 decimals in up to 16 columns,
// written with a few stores of whole words; every other field takes the general
// way, and for every value they take the two write the same characters.
#pragma once

#include "text/fields.h"

namespace kesp {

// The general ways, for any field.
void putIntegerGenerally(LineWriter& w, std::uint64_t magnitude, int digits, bool negative, int width);
void putFixedRealGenerally(LineWriter& w, float value, int width, int decimals);

// How many decimal digits `value` has; one for zero. Without a branch: the bit
// length times log10(2) (1233 / 4096) is the count or one less.
[[gnu::always_inline]] inline int digitCount(std::uint64_t value) {
    const std::uint64_t v = value | 1;
    const int below = (std::bit_width(v) * 1233) >> 12;
    return below + (v >= POWERS_OF_TEN[below] ? 1 : 0);
}

// The eight decimal digits of `value` (below 10^8, leading zeros included) as
// characters in the bytes of a word, the first digit in the lowest byte: the
// halves, quarters and eighths are split at once in lanes of the word. The first
// half by a product (exact below 10^8): asked for a quotient and its remainder at
// once, the compiler would divide.
[[gnu::always_inline]] inline std::uint64_t eightDigits(std::uint32_t value) {
    const std::uint64_t high = (std::uint64_t{value} * 109951163) >> 40;  // value / 10^4
    const std::uint64_t halves = high | ((value - high * 10000) << 32);
    const std::uint64_t hundreds = ((halves * 10486) >> 20) & ((0x7FULL << 32) | 0x7FULL);   // x / 100 below 10^4
    const std::uint64_t quarters = hundreds | ((halves - 100 * hundreds) << 16);             // four lanes below 100
    const std::uint64_t tens = ((quarters * 103) >> 10) & (0xFULL * 0x0001000100010001ULL);  // x / 10 below 100
    const std::uint64_t ones = quarters - 10 * tens;
    return (tens | (ones << 8)) + 0x3030303030303030ULL;
}

// The digits of `value` (below 10^8) without leading zeros at `out`, where 8
// characters may be written; returns the end. Below 10^4, as most flows and day
// numbers are, from two pairs of digits, else as the last of a word of eight.
[[gnu::always_inline]] inline char* writeWholeDigits(char* out, std::uint32_t value) {
    const int count = digitCount(value);
    std::uint64_t word;
    if (value < 10000) {
        const std::uint32_t high = (value * 5243) >> 19;  // value / 100, exact below 43,699
        std::uint16_t first, second;
        std::memcpy(&first, DIGIT_PAIRS + 2 * high, 2);
        std::memcpy(&second, DIGIT_PAIRS + 2 * (value - 100 * high), 2);
        word = (first | (std::uint64_t{second} << 16)) >> (8 * (4 - count));
    } else {
        word = eightDigits(value) >> (8 * (8 - count));
    }
    std::memcpy(out, &word, 8);
    return out + count;
}

// The lowest `count` bytes of a word, `count` from 0 to 8.
inline constexpr std::uint64_t LOW_BYTES[9] = {
    0, 0xFFULL, 0xFFFFULL, 0xFFFFFFULL, 0xFFFFFFFFULL, 0xFFFFFFFFFFULL, 0xFFFFFFFFFFFFULL, 0xFFFFFFFFFFFFFFULL, ~0ULL};
constexpr std::uint64_t lowBytes(int count) { return LOW_BYTES[count]; }

// Whether the short way of putInteger takes a value: an integer of at most 8
// digits in a field of 1 to 16 columns that holds it.
[[gnu::always_inline]] inline bool takesShortInteger(std::uint64_t magnitude, int digits, bool negative, int width) {
    return magnitude < 100000000 && width >= 1 && width <= 16 && digits + (negative ? 1 : 0) <= width;
}

// The short way of putInteger at `at`, for a value it takes: a few stores of whole
// words, 16 characters at most, those beyond the field overwritten by what follows.
[[gnu::always_inline]] inline void writeShortInteger(char* at, std::uint64_t magnitude, int digits, bool negative,
                                                     int width) {
    const int blanks = 8 - digits;  // leading zeros of the word, which become blanks
    std::uint64_t word = eightDigits(static_cast<std::uint32_t>(magnitude));
    word = (word & ~lowBytes(blanks)) | (0x2020202020202020ULL & lowBytes(blanks));
    if (width <= 8) {
        // The last `width` of the eight characters; those cut off are blanks.
        const std::uint64_t field = word >> (8 * (8 - width));
        std::memcpy(at, &field, 8);
    } else {
        std::memset(at, ' ', 16);
        std::memcpy(at + width - 8, &word, 8);
    }
    if (negative) at[width - digits - 1] = '-';
}

// Quick form of putInteger for the common case: false, with nothing written, for
// a value the short way does not take.
inline bool putShortInteger(LineWriter& w, std::uint64_t magnitude, int digits, bool negative, int width) {
    if (!takesShortInteger(magnitude, digits, negative, width)) return false;
    writeShortInteger(w.narrowField(width), magnitude, digits, negative, width);
    return true;
}

// 10^0 to 10^7, exact as doubles.
inline constexpr double TENS_AS_DOUBLES[8] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};

constexpr FixedRealColumn::FixedRealColumn(int width, int decimals)
    : width_(width), decimals_(decimals), shortWay_(decimals >= 1 && decimals <= 7 && width >= 2 && width <= 16) {
    if (!shortWay_) return;
    scale_ = TENS_AS_DOUBLES[decimals];
    before_ = 8 - decimals;
    front_ = lowBytes(before_);
    point_ = std::uint64_t{'.'} << (8 * before_);
    back_ = ~lowBytes(before_ + 1);
}

// Quick form of putFixedReal for the common case of the tables: 1 to 7 decimals
// in a field of 2 to 16 columns that holds the value rounded to at most 8 digits,
// written with a few stores of whole words and no branch on the digits. The float
// times 10^decimals is exact as a double (24 + 17 bits of significand), and adding
// 2^52 rounds it to a whole number half to even, as the exact value asks. False,
// with nothing written, otherwise.
[[gnu::always_inline]] inline bool FixedRealColumn::writeShortWay(char* at, float value) const {
    if (!shortWay_) return false;
    const double product = std::fabs(static_cast<double>(value)) * scale_;
    const int width = width_;
    if (!(product < 99999999.5)) {
        // Nine digits or more and the point: asterisks in a field of up to 9 columns.
        if (width > 9 || !std::isfinite(value)) return false;
        std::memset(at, '*', 16);
        return true;
    }
    const std::uint64_t scaled = std::bit_cast<std::uint64_t>(product + 0x1p52) & ((std::uint64_t{1} << 52) - 1);
    const std::uint64_t digits = eightDigits(static_cast<std::uint32_t>(scaled));
    // The leading zeros of the eight digits become blanks, but for a 0 in front of the point.
    const int zeros = scaled == 0 ? 8 : std::countr_zero(digits ^ 0x3030303030303030ULL) / 8;
    const int blanks = std::min(zeros, before_ - 1);
    const bool negative = std::signbit(value) && scaled != 0;  // never a minus on a value that rounds to zero
    if (const int needed = 9 - blanks + (negative ? 1 : 0); needed > width) {
        // A value below 1 may fit without the 0 in front of the point: the general way writes it.
        if (static_cast<double>(scaled) < scale_ && needed - 1 <= width) return false;
        std::memset(at, '*', 16);  // the characters beyond the field are overwritten later
        return true;
    }
    // The nine characters that end the field: the digits with the point after the
    // whole part, the leading zeros made blanks.
    std::uint64_t first8 = (digits & front_) | point_ | ((digits << 8) & back_);
    first8 = (first8 & ~lowBytes(blanks)) | (0x2020202020202020ULL & lowBytes(blanks));
    const char last = static_cast<char>(digits >> 56);
    if (width <= 8) {
        // The last `width` of the nine characters; those cut off are blanks.
        const std::uint64_t field =
            (first8 >> (8 * (9 - width))) | (std::uint64_t{static_cast<unsigned char>(last)} << (8 * (width - 1)));
        std::memcpy(at, &field, 8);
    } else {
        std::memset(at, ' ', 16);
        std::memcpy(at + width - 9, &first8, 8);
        at[width - 1] = last;
    }
    if (negative) at[width - 9 + blanks - 1] = '-';
    return true;
}

inline bool FixedRealColumn::putShortWay(LineWriter& w, float value) const {
    // Written where the next field begins, and the field taken only when written.
    char* at = w.narrowField(0);
    if (!writeShortWay(at, value)) return false;
    w.narrowField(width_);
    return true;
}

inline void FixedRealColumn::put(LineWriter& w, float value) const {
    // The values of the tables go the short way; everything else the general one.
    if (!putShortWay(w, value)) putFixedRealGenerally(w, value, width_, decimals_);
}

inline void putFixedReal(LineWriter& w, float value, int width, int decimals) {
    FixedRealColumn(width, decimals).put(w, value);
}

[[gnu::always_inline]] inline void putInteger(LineWriter& w, std::int64_t value, int width) {
    const bool negative = value < 0;
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const int digits = digitCount(magnitude);
    if (!putShortInteger(w, magnitude, digits, negative, width))
        putIntegerGenerally(w, magnitude, digits, negative, width);
}

}  // namespace kesp
