// Numbers as the program reads them: the conversions of both readers, their
// quick forms for numbers as they are usually written, and the small helpers
// every number routine shares.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace kesp {

inline constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// 10^0 to 10^19, every power of ten of a 64-bit unsigned integer.
inline constexpr std::uint64_t POWERS_OF_TEN[] = {1ULL,
                                                  10ULL,
                                                  100ULL,
                                                  1000ULL,
                                                  10000ULL,
                                                  100000ULL,
                                                  1000000ULL,
                                                  10000000ULL,
                                                  100000000ULL,
                                                  1000000000ULL,
                                                  10000000000ULL,
                                                  100000000000ULL,
                                                  1000000000000ULL,
                                                  10000000000000ULL,
                                                  100000000000000ULL,
                                                  1000000000000000ULL,
                                                  10000000000000000ULL,
                                                  100000000000000000ULL,
                                                  1000000000000000000ULL,
                                                  10000000000000000000ULL};

// "00" to "99", the two digits of each number below 100 at twice it.
inline constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Number conversions shared by both readers; nullopt for a value that is not a
// valid number or lies beyond the range of its type.
// A real of free-form input: sign, digits with at most one point, exponent E, D or Q.
std::optional<float> parseFreeFormReal(std::string_view text);
// An integer of free-form input; a value with a point or an exponent is cut toward zero.
std::optional<std::int32_t> parseFreeFormInteger(std::string_view text);
// A field of an Fw.d read, blanks included.
std::optional<float> parseFixedReal(std::string_view field, int impliedDecimals);

// The quick forms of the two free-form conversions, for numbers as they are
// usually written; false for anything else, which the conversions above take.
// Each has a scanning form that reads such a number at the start of [p, end) and
// gives the end of what it read, or nullptr when no such number is there.

// Up to 9 plain digits: a whole number well inside the 32-bit range, as years,
// months and days are written.
inline const char* scanPlainWholeNumber(const char* p, const char* end, std::int32_t& value) {
    const char* const start = p;
    const char* const limit = end - p > 10 ? p + 10 : end;  // a tenth digit refuses the number
    std::uint32_t v = 0;                                    // a tenth digit may wrap it; such a number is refused
    for (; p < limit; ++p) {
        const unsigned digit = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
        if (digit > 9) break;
        v = v * 10 + digit;
    }
    if (p == start || p - start > 9) return nullptr;
    value = static_cast<std::int32_t>(v);
    return p;
}

inline bool parsePlainWholeNumber(std::string_view text, std::int32_t& value) {
    const char* end = text.data() + text.size();
    return scanPlainWholeNumber(text.data(), end, value) == end && !text.empty();
}

// A real as flows are usually written: digits with at most one point, at most 7
// digits and 8 characters. The digits and the power of ten are then exact floats,
// so one division rounds correctly.
inline const char* scanPlainDecimal(const char* p, const char* end, float& value) {
    const char* const start = p;
    const char* const limit = end - p > 9 ? p + 9 : end;  // a ninth character refuses the number
    std::uint32_t digits = 0;
    auto takeDigits = [&] {
        for (; p < limit; ++p) {
            const unsigned digit = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
            if (digit > 9) break;
            digits = digits * 10 + digit;
        }
    };
    takeDigits();
    const char* point = nullptr;
    if (p < limit && *p == '.') {
        point = p++;
        takeDigits();
    }
    const long length = p - start;
    const long count = point != nullptr ? length - 1 : length;
    if (count == 0 || count > 7 || length > 8) return nullptr;
    // Most flows are whole numbers: exact as floats, with nothing to divide.
    value = point == nullptr ? static_cast<float>(digits)
                             : static_cast<float>(digits) / static_cast<float>(POWERS_OF_TEN[p - point - 1]);
    return p;
}

// The leading decimal digits of the eight characters of `word` (the first in its
// lowest byte) as values 0 to 9 in their bytes, and how many there are (0 to 8).
struct LeadingDigits {
    std::uint64_t values;  // every byte's character minus '0'; those of the digits are 0 to 9
    int count;
};
inline LeadingDigits leadingDigits(std::uint64_t word) {
    const std::uint64_t values = word ^ 0x3030303030303030ULL;  // a digit's byte becomes 0 to 9
    // A byte of 10 or more gets its high bit, with no carry into the next byte.
    const std::uint64_t other =
        (((values & 0x7F7F7F7F7F7F7F7FULL) + 0x7676767676767676ULL) | values) & 0x8080808080808080ULL;
    return {values, other == 0 ? 8 : std::countr_zero(other) / 8};
}

// The number of the first `count` (1 to 8) digit values in the bytes of `values`.
inline std::uint32_t digitsValue(std::uint64_t values, int count) {
    std::uint64_t v = values << (8 * (8 - count));  // the digits in the high bytes, zeros in front
    v = v * 10 + (v >> 8);                          // pairs
    v = (((v & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
         (((v >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
        32;
    return static_cast<std::uint32_t>(v);
}

// scanPlainDecimal for a number in text that goes on at least 16 characters from
// `p` (the reader's block): the same result, read eight characters at a time.
inline const char* scanPlainDecimalInBlock(const char* p, float& value) {
    if constexpr (std::endian::native != std::endian::little) {
        return scanPlainDecimal(p, p + 16, value);
    } else {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        const LeadingDigits whole = leadingDigits(word);
        // Eight digits or more: refused, as are nine characters.
        if (whole.count == 8) return nullptr;
        const char* stop = p + whole.count;
        if (*stop != '.') {
            if (whole.count == 0) return nullptr;
            value = static_cast<float>(digitsValue(whole.values, whole.count));
            return stop;
        }
        // The point taken out of the word, the decimals moved down next to the whole
        // digits: one run of digits, read at once. The word's last byte is then none;
        // a run of 7 that fills the rest goes on beyond it where p[8] is a digit.
        const int whole8 = 8 * whole.count;
        const std::uint64_t front = whole.count == 0 ? 0 : ~std::uint64_t{0} >> (64 - whole8);
        const LeadingDigits run = leadingDigits((word & front) | ((word >> 8) & ~front));
        const int count = run.count;
        if (count == 0 || (count == 7 && static_cast<unsigned>(static_cast<unsigned char>(p[8]) - '0') <= 9))
            return nullptr;
        const int decimals = count - whole.count;
        value = static_cast<float>(digitsValue(run.values, count)) / static_cast<float>(POWERS_OF_TEN[decimals]);
        return stop + 1 + decimals;
    }
}

inline bool parsePlainDecimal(std::string_view text, float& value) {
    const char* end = text.data() + text.size();
    return scanPlainDecimal(text.data(), end, value) == end && !text.empty();
}

// A real cut toward zero to a whole number, saturating at the 32-bit bounds.
std::int32_t truncateToInt(double value);

}  // namespace kesp
