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
// The bits of the floats it takes, with the sign cleared: 0.001f up to 1e5f.
constexpr std::uint32_t kLowestBits = std::bit_cast<std::uint32_t>(0.001f),
                        kBeyondBits = std::bit_cast<std::uint32_t>(1e5f);
static_assert(static_cast<double>(0.001f) >= 1e-3 && static_cast<double>(std::bit_cast<float>(kLowestBits - 1)) < 1e-3);

// 10^0 to 10^10, exact as doubles.
constexpr double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};

// For a float of binary exponent E, whose neighbours lie 2^(E-23) apart: the fewest
// decimals d with 10^-d below that step, so that a multiple of 10^-d always lies
// within half a step of the float; 10^d and 10^(d-1), and half a step times 10^(d-1),
// within which a multiple of 10^-(d-1) must lie to read back as the float. And the
// digits of such a float's multiple of 10^-d, a number from 2^E 10^d to 2^(E+1) 10^d,
// which holds at most one power of ten: `fewest` digits, one more from `more` on.
struct Scale {
    double ten = 0, tenBelow = 0, reachBelow = 0;
    int decimals = 0;
    int fewest = 0;
    std::uint64_t more = 0;
};
struct ScaleTable {
    Scale scales[kHighestExponent - kLowestExponent + 1] = {};
    constexpr ScaleTable() {
        for (int e = kLowestExponent; e <= kHighestExponent; ++e) {
            Scale& s = scales[e - kLowestExponent];
            const std::uint64_t steps = std::uint64_t{1} << (23 - e);  // 1 / 2^(E-23)
            std::uint64_t ten = 1;
            while (ten < steps) {
                ten *= 10;
                ++s.decimals;
            }
            s.ten = kTens[s.decimals];
            s.tenBelow = kTens[s.decimals - 1];
            s.reachBelow = s.tenBelow / static_cast<double>(2 * steps);  // exact: a power of two apart
            // The least such multiple, 2^E 10^d rounded down (exact for E >= 0).
            const std::uint64_t least = e >= 0 ? ten << e : ten >> -e;
            s.more = 1;
            while (s.more <= least) {
                s.more *= 10;
                ++s.fewest;
            }
        }
    }
};
constexpr ScaleTable kScales;
static_assert(kScales.scales[0].decimals == 10 && kScales.scales[kHighestExponent - kLowestExponent].decimals == 3);
static_assert(kScales.scales[11 - kLowestExponent].decimals == 4 && kScales.scales[11 - kLowestExponent].fewest == 8);

// digits / 10^decimals, of `count` digits, at `out`: its 16 digits with leading
// zeros, of which those from the first one shown (a 0 before the point where
// nothing else is) are copied in pieces of 16 characters, the point put between.
// Apart, for the few values that need it: the short way then needs no room of its
// own on the stack.
[[gnu::noinline]] char* writeWithPoint(char* out, std::uint32_t digits, int count, int decimals) {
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
// `otherwise` writes a value out of the range (NaN too).
template <typename Otherwise>
[[gnu::always_inline]] inline char* writeShortestRealOr(char* out, float value, Otherwise otherwise) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t magnitudeBits = bits & 0x7FFFFFFF;
    if (magnitudeBits - kLowestBits >= kBeyondBits - kLowestBits) return otherwise(out, value);
    if (bits >> 31) *out++ = '-';
    const float magnitude = std::bit_cast<float>(magnitudeBits);
    auto digits = static_cast<std::uint32_t>(magnitude);  // the text's digits, below 2^28: at most 9
    if (static_cast<float>(digits) == magnitude) {
        return writeWholeDigits(out, digits);  // a whole number, below 100,000
    }
    // Its binary exponent E, from -10 to 16 in this range.
    const int exponent = static_cast<int>(magnitudeBits >> 23) - 127;
    const Scale& scale = kScales.scales[exponent - kLowestExponent];
    // The products are exact (24 bits of the float times at most 24 of 10^d), and
    // so is the distance, below one.
    const double exact = magnitude;
    auto rounded = [](double scaled) { return (scaled + 0x1p52) - 0x1p52; };  // to a whole number
    // The multiple at the decimals that always read back, and the one at a decimal
    // fewer, which most of the values (of eight digits) do not.
    int decimals = scale.decimals;
    digits = static_cast<std::uint32_t>(rounded(exact * scale.ten));
    int count = scale.fewest + (digits >= scale.more ? 1 : 0);
    const double below = exact * scale.tenBelow;
    double nearest = rounded(below);
    if (std::fabs(nearest - below) < scale.reachBelow) {
        // A multiple that reads back at d decimals is one at d + 1 too, and the nearest
        // there is no farther: so on down while it holds.
        const double halfStep =
            std::bit_cast<double>(static_cast<std::uint64_t>(exponent - 24 + 1023) << 52);  // 2^(E-24)
        auto readsBack = [&](int d) {
            const double scaled = exact * kTens[d];
            nearest = rounded(scaled);
            return std::fabs(nearest - scaled) < halfStep * kTens[d];
        };
        do {
            digits = static_cast<std::uint32_t>(nearest);
            --decimals;
        } while (decimals > 0 && readsBack(decimals - 1));
        count = digitCount(digits);
    }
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
    return writeWithPoint(out, digits, count, decimals);
}

char* writeShortestReal(char* out, float value) { return writeShortestRealOr(out, value, writeShortestRealGenerally); }

char* writeFiniteShortestReal(char* out, float value) {
    return writeShortestRealOr(
        out, value, [](char* at, float v) { return std::isfinite(v) ? writeShortestRealGenerally(at, v) : at; });
}

}  // namespace kesp
