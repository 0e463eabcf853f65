#include "text/shortest_real.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "text/fields.h"  // digitCount

namespace kesp {

namespace {

// The binary exponents of the short way: 2^-10 to 2^16 hold 0.001 to 100,000.
constexpr int kLowestExponent = -10, kHighestExponent = 16;

// 10^0 to 10^10, exact as doubles.
constexpr double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};

// For a float of binary exponent E, whose neighbours lie 2^(E-23) apart: the fewest
// decimals d with 10^-d below that step, so that a multiple of 10^-d always lies
// within half a step of the float.
struct DecimalsTable {
    int decimals[kHighestExponent - kLowestExponent + 1] = {};
    constexpr DecimalsTable() {
        for (int e = kLowestExponent; e <= kHighestExponent; ++e) {
            const std::uint64_t steps = std::uint64_t{1} << (23 - e);  // 1 / 2^(E-23)
            int d = 0;
            for (std::uint64_t ten = 1; ten < steps; ten *= 10) ++d;
            decimals[e - kLowestExponent] = d;
        }
    }
};
constexpr DecimalsTable kDecimals;
static_assert(kDecimals.decimals[0] <= 10 && kDecimals.decimals[kHighestExponent - kLowestExponent] >= 1);

}  // namespace

char* writeShortestRealGenerally(char* out, float value) {
    return std::to_chars(out, out + LONGEST_SHORTEST_REAL, value).ptr;
}

// Within 0.001 and 100,000 the fixed form is never longer than the exponent form,
// so a whole number's text is its digits, and another's is the multiple of 10^-d
// nearest the float for the fewest decimals d at which that multiple reads back as
// the float: lies within half a step of it. (In this range no such multiple lies
// exactly half a step away, or exactly between two candidates, and the powers of
// two, whose step below is half the step above, are short decimals themselves: a
// run over every float of the range agreed with std::to_chars.)
char* writeShortestReal(char* out, float value) {
    const double magnitude = std::fabs(static_cast<double>(value));
    if (!(magnitude >= 1e-3 && magnitude < 1e5)) return writeShortestRealGenerally(out, value);  // NaN too
    if (value < 0) *out++ = '-';
    auto digits = static_cast<std::uint32_t>(magnitude);  // the text's digits, below 2^28: at most 9
    if (static_cast<double>(digits) == magnitude) {
        return writeWholeDigits(out, digits);  // a whole number, below 100,000
    }
    // Its binary exponent E, from -10 to 16 in this range.
    const int exponent = static_cast<int>((std::bit_cast<std::uint32_t>(value) >> 23) & 0xFF) - 127;
    // The products are exact (24 bits of the float times at most 24 of 10^d), and
    // so is the distance, below one.
    const double halfStep = std::bit_cast<double>(static_cast<std::uint64_t>(exponent - 24 + 1023) << 52);  // 2^(E-24)
    double nearest = 0;
    auto readsBack = [&](int d) {
        const double scaled = magnitude * kTens[d];
        nearest = (scaled + 0x1p52) - 0x1p52;  // rounded to a whole number
        return std::fabs(nearest - scaled) < halfStep * kTens[d];
    };
    // A multiple that reads back at d decimals is one at d + 1 too, and the nearest
    // there is no farther: so from the decimals that always do, down while it holds.
    int decimals = kDecimals.decimals[exponent - kLowestExponent];
    readsBack(decimals);
    digits = static_cast<std::uint32_t>(nearest);
    while (decimals > 0 && readsBack(decimals - 1)) {
        digits = static_cast<std::uint32_t>(nearest);
        --decimals;
    }
    const int count = digitCount(digits);
    if (decimals > 0 && count > decimals && digits < 100000000) {
        // Most values, with a whole part and at most eight digits: the digits as the
        // last of a word, and the decimals again, shifted out of it, after the point.
        const int whole = count - decimals;
        const std::uint64_t word = eightDigits(digits) >> (8 * (8 - count));
        const std::uint64_t after = word >> (8 * whole);
        std::memcpy(out, &word, 8);
        out[whole] = '.';
        std::memcpy(out + whole + 1, &after, 8);
        return out + count + 1;
    }
    // digits / 10^decimals: its 16 digits with leading zeros, of which those from
    // the first one shown (a 0 before the point where nothing else is) are copied
    // in pieces of 16 characters, the point put between.
    char text[32];
    const std::uint32_t first = digits >= 200000000 ? 2 : digits >= 100000000 ? 1 : 0;  // not divided: see eightDigits
    const std::uint64_t high = 0x3030303030303030ULL + (std::uint64_t{first} << 56);
    const std::uint64_t low = eightDigits(digits - first * 100000000);
    std::memcpy(text, &high, 8);
    std::memcpy(text + 8, &low, 8);
    const int shown = std::max(count, decimals + 1);
    const int whole = shown - decimals;
    std::memcpy(out, text + 16 - shown, 16);
    if (decimals == 0) return out + whole;
    out[whole] = '.';
    std::memcpy(out + whole + 1, text + 16 - decimals, 16);
    return out + whole + 1 + decimals;
}

}  // namespace kesp
