#include "analysis/antecedent_flags.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kesp {

namespace {

constexpr std::uint64_t kAll = ~std::uint64_t{0};

// The days of word w (64 w to 64 w + 63) on which the flow did not rise from the
// day before, a bit each; days 0 and 1 and those after the count have none. Out of
// line: inlined into the run's long dialogue function, its compares are not made
// vector ones.
[[gnu::noinline]] std::uint64_t notRisenWord(const float* flow, std::int32_t count, std::int32_t w) {
    const std::int32_t base = 64 * w;
    if (std::endian::native == std::endian::little && base >= 2 && base + 63 <= count) {
        // A whole word within the series: compared into bytes, which the compiler
        // makes vector compares, then eight bytes to eight bits at a time.
        const float* const before = flow + base - 1;
        unsigned char notRisen[64];
        for (int j = 0; j < 64; ++j) notRisen[j] = before[j] >= before[j + 1] ? 1 : 0;
        std::uint64_t bits = 0;
        for (int k = 0; k < 8; ++k) {
            std::uint64_t bytes;
            std::memcpy(&bytes, notRisen + 8 * k, 8);
            // Byte b (0 or 1) lands in bit 56 + b; the product's other sums stay below it.
            bits |= ((bytes * 0x0102040810204080ULL) >> 56) << (8 * k);
        }
        return bits;
    }
    std::uint64_t bits = 0;
    for (std::int32_t i = std::max(base, 2); i <= std::min(base + 63, count); ++i)
        bits |= std::uint64_t{flow[i - 1] >= flow[i]} << (i - base);
    return bits;
}

// The bits of `zeros` spread upward over `span` - 1 more bits each: the days that
// a rise on a day of the word keeps from being flagged, within the word.
std::uint64_t spread(std::uint64_t zeros, std::int32_t span) {
    if (span >= 64) return zeros == 0 ? 0 : kAll << std::countr_zero(zeros);
    std::uint64_t covered = zeros;
    std::int32_t width = 1;  // each bit of `covered` stands for `width` bits
    while (2 * width <= span) {
        covered |= covered << width;
        width *= 2;
    }
    if (width < span) covered |= covered << (span - width);
    return covered;
}

}  // namespace

void markAntecedentRecession(DaySeries& series, std::int32_t antecedentRequirement) {
    const std::int32_t count = series.count;
    const std::int32_t a = antecedentRequirement;
    // A day is flagged when no day of the A up to it is a rise (days 0 and 1 count
    // as rises): a rise keeps itself and the A - 1 days after it unflagged.
    std::int32_t lastRise = 1;  // the day of the last rise before the word
    for (std::int32_t w = 0; w <= count / 64; ++w) {
        const std::int32_t base = 64 * w;
        const std::uint64_t rises = ~notRisenWord(series.flow, count, w);
        std::uint64_t flags;
        if (a <= 0) {
            flags = base == 0 ? kAll << 2 : kAll;  // every day from day 2 on
        } else {
            std::uint64_t kept = spread(rises, a);
            // The days kept by the last rise before the word: those before lastRise + a.
            const std::int64_t before = std::clamp<std::int64_t>(std::int64_t{lastRise} + a - base, 0, 64);
            kept |= before == 64 ? kAll : (std::uint64_t{1} << before) - 1;
            flags = ~kept;
        }
        // No day after the count is flagged.
        if (count - base < 63) flags &= (std::uint64_t{1} << (count - base + 1)) - 1;
        series.flag.word(w) = flags;
        if (rises != 0) lastRise = base + 63 - std::countl_zero(rises);
    }
}

void markAntecedentRecessionDayByDay(DaySeries& series, std::int32_t antecedentRequirement) {
    // `falls` counts the day-to-day changes without a rise that end at day i, so
    // each day costs one comparison however long the requirement. Day 1 and the
    // first A days are not tested and stay unflagged.
    std::int32_t falls = 0;
    if (series.count >= 1) series.flag.set(1, false);
    for (std::int32_t i = 2; i <= series.count; ++i) {
        falls = series.flow[i - 1] >= series.flow[i] ? falls + 1 : 0;
        series.flag.set(i, i > antecedentRequirement && falls >= antecedentRequirement);
    }
}

}  // namespace kesp
