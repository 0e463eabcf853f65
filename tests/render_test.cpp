#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <charconv>
#include <limits>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"
#include "text/render.h"
#include "text/shortest_real.h"

namespace kesp {
namespace {

using test::crlf;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct FixedCase {
    float value;
    int width;
    int decimals;
    const char* expected;
};

TEST(RenderFixedReal, RoundsTheExactValueAndFillsTheField) {
    const FixedCase cases[] = {
        // Ties go to the even digit; 2.675 and 0.025 are decided by their nearest floats.
        {0.125f, 6, 2, "  0.12"},
        {0.375f, 6, 2, "  0.38"},
        {0.25f, 7, 1, "    0.2"},
        {0.75f, 7, 1, "    0.8"},
        {2.675f, 6, 2, "  2.67"},
        {0.025f, 6, 2, "  0.03"},
        {std::bit_cast<float>(0x3F880000u), 6, 3, " 1.062"},  // 1.0625 exactly
        {std::bit_cast<float>(0x3F980000u), 6, 3, " 1.188"},  // 1.1875 exactly
        {2.5f, 4, 0, "  2."},
        {3.5f, 4, 0, "  4."},
        {0.0005f, 11, 3, "      0.001"},  // the nearest float lies above the half
        // The 0 before the point only when there is room for it.
        {0.5f, 4, 2, "0.50"},
        {-0.5f, 4, 2, "-.50"},
        {-0.5f, 5, 2, "-0.50"},
        // A negative value that rounds to zero has no sign.
        {-0.004f, 6, 2, "  0.00"},
        {-0.006f, 6, 2, " -0.01"},
        {-0.0f, 6, 2, "  0.00"},
        // Too wide: asterisks over the whole field.
        {999.99f, 6, 2, "999.99"},
        {1000.0f, 6, 2, "******"},
        {-100.0f, 6, 2, "******"},
        {-99.99f, 6, 2, "-99.99"},
        {12345.6f, 7, 1, "12345.6"},
        {99999.95f, 7, 1, "*******"},
        {1234.5f, 7, 3, "*******"},
        {999.9994f, 7, 3, "999.999"},
        {3.0e38f, 8, 2, "********"},
        // Not finite.
        {kNaN, 8, 2, "     NaN"},
        {kNaN, 3, 1, "NaN"},
        {kNaN, 2, 1, "**"},
        {kInf, 8, 2, "Infinity"},
        {kInf, 7, 3, "    Inf"},
        {kInf, 2, 0, "**"},
        {-kInf, 9, 2, "-Infinity"},
        {-kInf, 8, 2, "    -Inf"},
        {-kInf, 3, 1, "***"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(renderFixedReal(c.value, c.width, c.decimals), c.expected)
            << c.value << " in F" << c.width << "." << c.decimals;
    }
}

TEST(RenderInteger, RightAlignsOrFillsWithAsterisks) {
    EXPECT_EQ(renderInteger(0, 6), "     0");
    EXPECT_EQ(renderInteger(-1, 12), "          -1");
    EXPECT_EQ(renderInteger(1950, 12), "        1950");
    EXPECT_EQ(renderInteger(12345, 4), "****");
    EXPECT_EQ(renderInteger(-123, 4), "-123");
    EXPECT_EQ(renderInteger(-1234, 4), "****");
    EXPECT_EQ(renderInteger(std::numeric_limits<std::int32_t>::min(), 12), " -2147483648");
}

TEST(RenderFreeFormReal, FixedPointWithSevenDigitsOrExponentForm) {
    const std::pair<float, const char*> cases[] = {
        {45.0f, "   45.00000    "},
        {0.01234f, "  1.2340000E-02"},
        {123456.7f, "   123456.7    "},
        {1.0f, "   1.000000    "},
        {0.5f, "  0.5000000    "},
        {9999999.0f, "   9999999.    "},
        {10000000.0f, "  1.0000000E+07"},
        {-45.0f, "  -45.00000    "},
        {-0.01234f, " -1.2340000E-02"},
        {0.0f, "  0.0000000E+00"},
        {-0.0f, "  0.0000000E+00"},
        {0.1f, "  0.1000000    "},
        {0.09999999f, "  9.9999987E-02"},
        {9.648f, "   9.648000    "},
        {12.34f, "   12.34000    "},
        {59049.0f, "   59049.00    "},
        {9999999.5f, "  1.0000000E+07"},  // rounds to ten million at 7 digits
        {std::numeric_limits<float>::max(), "  3.4028235E+38"},
        {std::numeric_limits<float>::denorm_min(), "  1.4012985E-45"},
        {kNaN, "            NaN"},
        {kInf, "       Infinity"},
        {-kInf, "      -Infinity"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(renderFreeFormReal(value), expected) << value;
}

TEST(RenderFreeFormReal, TheFormIsChosenByTheValueRoundedToSevenDigits) {
    // The float just below a tenth stays below 0.1 at 7 digits: no float lies close
    // enough below it to round up. Just below a power of ten the digits stay too.
    EXPECT_EQ(renderFreeFormReal(std::nextafter(0.1f, 0.0f)), "  9.9999994E-02");
    EXPECT_EQ(renderFreeFormReal(std::nextafter(10.0f, 0.0f)), "   9.999999    ");
    EXPECT_EQ(renderFreeFormReal(std::nextafter(10000000.0f, 0.0f)), "   9999999.    ");
}

TEST(FreeFormText, StartsWithOneBlankAndPutsNumbersInTheirColumns) {
    EXPECT_EQ(freeFormText({"FIRST YEAR IN RECORD = ", 1950}), crlf({" FIRST YEAR IN RECORD =         1950"}));
    EXPECT_EQ(freeFormText({" "}), crlf({"  "}));
    EXPECT_EQ(freeFormText({"K =", 79.17f}), crlf({" K =   79.17000    "}));
    EXPECT_EQ(freeFormText({"TIME PERIOD = ", 1950, 1960}), crlf({" TIME PERIOD =         1950        1960"}));
}

TEST(FreeFormText, SplitsTextsThatDoNotFitTheEightyColumns) {
    const std::string t79(79, 'a');
    const std::string t80 = std::string(79, 'a') + "b";
    EXPECT_EQ(freeFormText({t79}), crlf({" " + t79}));
    EXPECT_EQ(freeFormText({t80}), crlf({" " + t79, " b"}));
    const std::string t200(200, 'c');
    EXPECT_EQ(freeFormText({t200}),
              crlf({" " + t200.substr(0, 79), " " + t200.substr(0, 79), " " + t200.substr(0, 42)}));
    // A text that does not fit behind earlier items starts a new line instead of being cut.
    EXPECT_EQ(freeFormText({std::string(70, 'a'), std::string(20, 'b')}),
              crlf({" " + std::string(70, 'a'), " " + std::string(20, 'b')}));
    EXPECT_EQ(freeFormText({std::string(70, 'a'), std::string(9, 'b')}),
              crlf({" " + std::string(70, 'a') + std::string(9, 'b')}));
    // A number needs its whole field free.
    EXPECT_EQ(freeFormText({std::string(67, 'a'), 7}), crlf({" " + std::string(67, 'a') + "           7"}));
    EXPECT_EQ(freeFormText({std::string(68, 'a'), 7}), crlf({" " + std::string(68, 'a'), "            7"}));
    EXPECT_EQ(freeFormText({std::string(64, 'a'), 1.0f}), crlf({" " + std::string(64, 'a') + "   1.000000    "}));
    EXPECT_EQ(freeFormText({std::string(65, 'a'), 1.0f}), crlf({" " + std::string(65, 'a'), "    1.000000    "}));
}

TEST(FreeFormText, TheLongHeadingsOfTheReportFiles) {
    const std::string peakHeading =
        "..TP...TS...TE.....TA.....TBC.....QP....QA.....QB....QC.......C.....DELQ....RECH..YEAR..MON";
    ASSERT_EQ(peakHeading.size(), 91u);
    EXPECT_EQ(
        freeFormText({peakHeading}),
        crlf({" ..TP...TS...TE.....TA.....TBC.....QP....QA.....QB....QC.......C.....DELQ....REC", " H..YEAR..MON"}));
    const std::string monthHeading =
        "         J     F     M     A     M     J     J     A     S     O     N     D   YEAR";
    ASSERT_EQ(monthHeading.size(), 83u);
    EXPECT_EQ(freeFormText({monthHeading}),
              crlf({"          J     F     M     A     M     J     J     A     S     O     N     D   ", " YEAR"}));
}

TEST(FixedLayoutText, PlacesItemsByTheLayout) {
    const Layout completeness("(I6, 2X, 12A2)");
    EXPECT_EQ(fixedLayoutText(completeness, {1946, ".", ".", ".", ".", ".", ".", ".", ".", ".", ".", "X", "X"}),
              crlf({"  1946   . . . . . . . . . . X X"}));
    const Layout texts("(A, '|', A5, '|', A3, 2X, 'end')");
    EXPECT_EQ(fixedLayoutText(texts, {"ab c ", "abc", "abcdef"}), crlf({"ab c |  abc|abc  end"}));
    const Layout repeated("(2I3, 2F5.1)");
    EXPECT_EQ(fixedLayoutText(repeated, {1, -2, 1.25f, -0.05f}), crlf({"  1 -2  1.2 -0.1"}));
}

TEST(FixedLayoutText, EndsBeforeTheFirstValueDescriptorWithoutAnItem) {
    const Layout waterYear("('Oct ', I4, ' to Sept ', I4, 3X, 5F8.2)");
    EXPECT_EQ(fixedLayoutText(waterYear, {1951, 1952, 2.10f}), crlf({"Oct 1951 to Sept 1952       2.10"}));
    const Layout literals("(I2, ' x ', 1X, I2, ' y')");
    EXPECT_EQ(fixedLayoutText(literals, {12}), crlf({"12 x  "}));
    EXPECT_EQ(fixedLayoutText(literals, {}), crlf({""}));
}

TEST(FixedLayoutText, ThePeakRowOfTheWorkedExample) {
    const Layout peakRow("(3I5, 2F8.2, F7.1, 3F7.3, F8.3, 2F7.3, I6, I4)");
    EXPECT_EQ(fixedLayoutText(peakRow, {5, 8, 9, 4.0f, 13.576f, 30.0f, 16.0f, 9.2197f, 16.9528f, 22.6459f, 7.7331f,
                                        0.19976f, 1990, 1}),
              crlf({"    5    8    9    4.00   13.58   30.0 16.000  9.220 16.953  22.646  7.733  0.200  1990   1"}));
}

TEST(Layout, RejectsMalformedNotation) {
    EXPECT_THROW(Layout("I5"), std::logic_error);
    EXPECT_THROW(Layout("(F8)"), std::logic_error);
    EXPECT_THROW(Layout("(X)"), std::logic_error);
    EXPECT_THROW(Layout("('open)"), std::logic_error);
    EXPECT_THROW(fixedLayoutText(Layout("(I5)"), {1.0f}), std::logic_error);
}

}  // namespace
}  // namespace kesp

namespace kesp {
namespace {

// The decimal conversion against the exact, correctly rounded conversion of the
// standard library, over floats of every magnitude and the ties between them.
// A small xorshift generator: the same values on every machine.
class Xorshift {
public:
    explicit Xorshift(std::uint32_t seed) : state_(seed) {}
    std::uint32_t operator()() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

private:
    std::uint32_t state_;
};

TEST(RenderFixedReal, AgreesWithTheExactConversionForManyFloats) {
    Xorshift next(12345);
    std::vector<float> values;
    for (int i = 0; i < 200000; ++i) {
        float v = std::bit_cast<float>(next() & 0x7FFFFFFFu);
        if (std::isfinite(v)) values.push_back(v);
    }
    for (std::uint32_t n = 0; n < 4096; ++n) values.push_back(static_cast<float>(n) / 8.0f + 0.0625f);  // ties
    for (float v : {0.0f, 2147483520.0f, 2147483648.0f, 1e-45f, 0.0005f, 0.125f, 999.995f}) values.push_back(v);
    for (float v : values) {
        for (int d : {0, 1, 2, 3, 6}) {
            char buffer[128];
            auto r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(v), std::chars_format::fixed, d);
            std::string expected(buffer, r.ptr);
            if (d == 0) expected += '.';
            if (expected.size() > 60) continue;
            std::string got = renderFixedReal(v, 60, d);
            ASSERT_EQ(got.substr(got.find_first_not_of(' ')), expected) << v << " with " << d << " decimals";
        }
    }
}

// A field as the rules give it, built from the exact conversion of the standard
// library: the sign of a value that is not all zeros, the 0 in front of the point
// left out when there is no room for it, asterisks when it does not fit.
std::string referenceField(float value, int width, int decimals) {
    char buffer[128];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(static_cast<double>(value)),
                           std::chars_format::fixed, decimals);
    std::string text(buffer, r.ptr);
    const bool zero = text.find_first_not_of("0.") == std::string::npos;
    if (decimals == 0) text += '.';
    const bool negative = std::signbit(value) && !zero;
    if (text.size() + negative > static_cast<size_t>(width) && text.compare(0, 2, "0.") == 0) text.erase(0, 1);
    if (negative) text.insert(0, 1, '-');
    if (text.size() > static_cast<size_t>(width)) return std::string(width, '*');
    return std::string(width - text.size(), ' ') + text;
}

// Values of table size in fields of every narrow width and decimals, against the
// rules: the short way of the tables and the general way must agree with them.
TEST(RenderNumbers, NarrowFieldsAgreeWithTheRulesForTableValues) {
    Xorshift next(987654321);
    std::vector<float> values;
    for (int i = 0; i < 10000; ++i) {
        // Exponents from 2^-16 to 2^27, both signs.
        const std::uint32_t exponent = 111 + next() % 44;
        values.push_back(std::bit_cast<float>((next() & 0x807FFFFFu) | (exponent << 23)));
    }
    for (float v : {0.0f, -0.0f, 0.5f, -0.5f, 0.05f, -0.05f, 9.9995f, 99999999.0f, 9999999.0f, 1e-7f, -1e-7f,
                    9999999.5f, 999999.95f, 99999.995f})
        values.push_back(v);
    // Ties: odd multiples of 1/2 to 1/16, which lie halfway at 0 to 3 decimals.
    for (int k = 1; k <= 4; ++k) {
        for (int n = 0; n < 512; ++n) {
            const float tie = static_cast<float>(2 * n + 1) / static_cast<float>(1 << k);
            values.push_back(tie);
            values.push_back(-tie);
        }
    }
    for (float v : values) {
        for (int width = 1; width <= 18; ++width) {
            for (int d = 0; d <= 9; ++d) {
                ASSERT_EQ(renderFixedReal(v, width, d), referenceField(v, width, d))
                    << v << " in F" << width << "." << d;
            }
        }
    }
    // clang-format off
    // Integers of every size in every narrow width.
    std::vector<std::int64_t> integers = {0, -1, 9, -9, 10, 99999999, -99999999, 100000000, -100000000,
                                          1, 99, 100, 999, 1000, 9999, 10000, 99999, 100000, 999999, 1000000,
                                          9999999, 10000000, 15, 16, 63, 64, 127, 128, 1023, 1024,
                                          std::numeric_limits<std::int32_t>::min(),
                                          std::numeric_limits<std::int32_t>::max()};
    // clang-format on
    for (int i = 0; i < 3000; ++i) {
        const auto magnitude = static_cast<std::int64_t>(next() >> (next() % 32));
        integers.push_back(next() % 2 == 0 ? magnitude : -magnitude);
    }
    for (std::int64_t n : integers) {
        const std::string digits = std::to_string(n);
        for (int width = 1; width <= 18; ++width) {
            const std::string expected = digits.size() > static_cast<size_t>(width)
                                             ? std::string(width, '*')
                                             : std::string(width - digits.size(), ' ') + digits;
            ASSERT_EQ(renderInteger(n, width), expected) << n << " in I" << width;
        }
    }
    // In a row, where each field is written behind the one before.
    const Layout row("(F7.3, F3.1, F9.2, F2.1, I3, F16.7)");
    EXPECT_EQ(fixedLayoutText(row, {-1.5f, 0.25f, -12.125f, 0.5f, 7, 12345.678f}),
              crlf({" -1.5000.2   -12.12.5  7   12345.6777344"}));
}

// The short ways of the fields against the general ways of the program itself:
// wherever a short way takes a value, it writes what the general way writes, and
// it takes the values of the tables.
TEST(ShortWays, WriteWhatTheGeneralWaysWrite) {
    const auto written = [](auto&& put) {
        std::string text;
        LineWriter w(text);
        const bool taken = put(w);
        w.flush();
        return taken ? text : std::string("(not taken)");
    };
    Xorshift next(20261221);
    std::vector<float> values = {0.0f,   -0.0f,  0.5f,   -0.5f,  0.05f,    -0.05f,    9.9995f, 99999999.0f, 1e-7f,
                                 0.125f, 0.375f, 2.675f, 0.025f, 999.995f, -999.995f, 1234.5f, 45.2f,       0.001f};
    for (int i = 0; i < 20000; ++i) {
        const std::uint32_t exponent = 111 + next() % 44;  // 2^-16 to 2^27, both signs
        values.push_back(std::bit_cast<float>((next() & 0x807FFFFFu) | (exponent << 23)));
    }
    long taken = 0;
    for (float v : values) {
        for (int width = 1; width <= 16; ++width) {
            for (int d = 0; d <= 7; ++d) {
                const FixedRealColumn column(width, d);
                const std::string quick = written([&](LineWriter& w) { return column.putShortWay(w, v); });
                if (quick == "(not taken)") continue;
                ++taken;
                ASSERT_EQ(quick, written([&](LineWriter& w) {
                              putFixedRealGenerally(w, v, width, d);
                              return true;
                          }))
                    << v << " in F" << width << "." << d;
            }
        }
    }
    EXPECT_GT(taken, 500000);  // most fields of the tables take it
    // The values of the peak file's columns do.
    for (const auto& field : {std::tuple{13.58f, 8, 2}, {16.953f, 7, 3}, {-0.028f, 7, 3}, {30.0f, 7, 1}}) {
        const FixedRealColumn column(std::get<1>(field), std::get<2>(field));
        EXPECT_NE(written([&](LineWriter& w) { return column.putShortWay(w, std::get<0>(field)); }), "(not taken)");
    }

    std::vector<std::int64_t> integers = {0, -1, 9, -9, 10, 99999999, -99999999, 100000000, 1024, -2147483648LL};
    for (int i = 0; i < 20000; ++i) {
        const auto magnitude = static_cast<std::int64_t>(next() >> (next() % 32));
        integers.push_back(next() % 2 == 0 ? magnitude : -magnitude);
    }
    for (std::int64_t n : integers) {
        const bool negative = n < 0;
        const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
        for (int width = 1; width <= 16; ++width) {
            const std::string quick = written(
                [&](LineWriter& w) { return putShortInteger(w, magnitude, digitCount(magnitude), negative, width); });
            if (quick == "(not taken)") continue;
            ASSERT_EQ(quick, written([&](LineWriter& w) {
                          putIntegerGenerally(w, magnitude, digitCount(magnitude), negative, width);
                          return true;
                      }))
                << n << " in I" << width;
        }
    }
}

// The eight digits of a word, whose first half is found by a product, not a
// division: on either side of the ten-thousandth steps of a spread up to 10^8.
TEST(ShortWays, EightDigitsAreTheDigitsOfTheValue) {
    std::vector<std::uint32_t> values = {99999999, 99990000, 99989999};
    for (std::uint32_t base = 0; base < 99990000; base += 10000 * 997)
        for (std::uint32_t v : {base, base + 1, base + 9999, base + 10000, base + 10001}) values.push_back(v);
    for (std::uint32_t v : values) {
        char digits[16];
        const auto length = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, v).ptr - digits);
        const std::uint64_t word = eightDigits(v);
        char text[8];
        std::memcpy(text, &word, 8);
        EXPECT_EQ(std::string(text, 8), std::string(8 - length, '0') + std::string(digits, length)) << v;
    }
}

// A whole number's digits, by pairs below 10^4 and by the word of eight beyond:
// what std::to_chars writes, for every value below 200,000 and on a spread to 10^8.
TEST(ShortWays, WholeDigitsAreWhatToCharsWrites) {
    std::vector<std::uint32_t> values = {99999999, 10000000, 9999999};
    for (std::uint32_t v = 0; v < 200000; ++v) values.push_back(v);
    for (std::uint32_t v = 200000; v < 100000000; v += 9973) values.push_back(v);
    for (std::uint32_t v : values) {
        char expected[16], written[16];
        const char* const end = std::to_chars(expected, expected + sizeof expected, v).ptr;
        const char* const wrote = writeWholeDigits(written, v);
        ASSERT_EQ(std::string_view(written, static_cast<std::size_t>(wrote - written)),
                  std::string_view(expected, static_cast<std::size_t>(end - expected)))
            << v;
    }
}

// The shortest decimal of a float: the short way writes what std::to_chars writes,
// on the edges of its range, on floats next to short decimals (where the fewest
// decimals are decided), on powers of two and ties, on every whole number of the
// range, and on a spread of floats of every binary exponent it takes (a run over
// all of them, both signs, agreed too).
TEST(ShortestReal, TheShortWayWritesWhatTheGeneralWayWrites) {
    const auto text = [](float v, bool shortWay) {
        char out[SHORTEST_REAL_ROOM];
        return std::string(out, shortWay ? writeShortestReal(out, v) : writeShortestRealGenerally(out, v));
        // clang-format off
    };
    std::vector<float> values = {0.001f, 0.00099999f, 0.0010000001f, 99999.99f, 99999.0f, 1e5f, 0.5f, 0.25f, 1024.0f,
                                 1025.0f, 45.2f, 0.1f, 0.3f, 2.675f, 1234.5677f, 958.2406f, 16384.5f, 65535.996f,
                                 std::bit_cast<float>(0x3F880000u), 0.0f, kInf, kNaN, 1e-7f, 3e38f, 1.5f, 12345.678f,
                                 1000.00006f, 9.9999999f, 10.000001f};
    // clang-format on
    for (int d = 1; d <= 7; ++d) {
        for (std::uint32_t k : {1u, 3u, 7u, 25u, 125u, 999u, 4321u, 99999u, 1234567u}) {
            const float near = static_cast<float>(static_cast<double>(k) / std::pow(10.0, d));
            for (float v : {std::nextafter(near, 0.0f), near, std::nextafter(near, kInf)}) values.push_back(v);
        }
    }
    // Floats next to the powers of ten and of two, where the digits of a decimal
    // and the decimals that always read back change.
    std::vector<float> edges = {0.001f, 0.01f, 0.1f, 1.0f, 10.0f, 100.0f, 1000.0f, 10000.0f};
    for (int e = -10; e <= 17; ++e) edges.push_back(std::ldexp(1.0f, e));
    for (float edge : edges) {
        float up = edge, down = edge;
        for (int i = 0; i < 40; ++i) {
            values.push_back(up = std::nextafter(up, kInf));
            values.push_back(down = std::nextafter(down, 0.0f));
        }
    }
    Xorshift next(20261222);
    for (int i = 0; i < 100000; ++i) {
        const std::uint32_t exponent = 116 + next() % 28;  // 2^-11 to 2^16
        values.push_back(std::bit_cast<float>((next() & 0x807FFFFFu) | (exponent << 23)));
    }
    for (int whole = 1; whole < 100000; ++whole) values.push_back(static_cast<float>(whole));  // the flows
    for (float v : values) {
        ASSERT_EQ(text(v, true), text(v, false)) << std::bit_cast<std::uint32_t>(v);
        ASSERT_EQ(text(-v, true), text(-v, false)) << std::bit_cast<std::uint32_t>(v);
        for (float signedValue : {v, -v}) {  // and the same but nothing where not finite, for the tables
            char out[SHORTEST_REAL_ROOM];
            ASSERT_EQ(std::string(out, writeFiniteShortestReal(out, signedValue)),
                      std::isfinite(signedValue) ? text(signedValue, false) : "")
                << std::bit_cast<std::uint32_t>(signedValue);
        }
    }
    EXPECT_EQ(text(1234.5677f, true), "1234.5677");
    EXPECT_EQ(text(0.0012f, true), "0.0012");
    EXPECT_EQ(text(12345.678f, true), "12345.678");    // eight digits, five of them whole
    EXPECT_EQ(text(1000.00006f, true), "1000.00006");  // nine
    EXPECT_EQ(text(-740.0f, true), "-740");
}

// The rows of a table, whose real columns are worked out once, are the lines of
// their layout, blanks, texts and every kind of real field among them.
TEST(FixedLayoutRows, AreTheLinesOfTheirLayout) {
    static constexpr Layout row("(I3, 2X, F7.3, 'x', F3.1, A4, F9.2, F2.1, F20.9, F6.0, F16.7)");
    std::ostringstream table;
    std::string lines;
    FixedLayoutRows<row> rows(table);
    Xorshift next(2468);
    for (int i = 0; i < 2000; ++i) {
        const auto f = [&] { return std::bit_cast<float>((next() & 0x807FFFFFu) | ((115 + next() % 36) << 23)); };
        const float a = f(), b = f(), c = f(), d = f(), e = f(), g = f(), h = f();
        rows.add({i, a, b, "ab", c, d, e, g, h});
        lines += fixedLayoutText(row, {i, a, b, "ab", c, d, e, g, h});
    }
    rows.finish();
    EXPECT_EQ(table.str(), lines);
}

// Rows whose items repeat items of the row before, taking their texts from there,
// are the lines of their layout: the values repeated bit for bit, or nearly (the
// next float, a zero of the other sign), or not at all, in rows that the writer's
// buffer hands on between them.
TEST(FixedLayoutRows, RepeatedItemsAreTheLinesOfTheirLayout) {
    static constexpr Layout row("(I5, 2F8.2, F7.1, 3F7.3, I6, I4)");
    static constexpr std::array<RepeatedItem, 4> repeated = {{{1, 2}, {4, 6}, {7, 7}, {8, 8}}};
    std::ostringstream table;
    std::string lines;
    FixedLayoutRows<row, repeated> rows(table);
    Xorshift next(97531);
    const auto f = [&] { return std::bit_cast<float>((next() & 0x807FFFFFu) | ((115 + next() % 36) << 23)); };
    float tbc = 0, qc = 0;
    std::int32_t year = 1990, month = 1;
    for (int i = 0; i < 5000; ++i) {
        const auto like = [&](float before) {
            switch (next() % 4) {
                case 0: return f();
                case 1: return std::nextafter(before, 1e30f);
                case 2: return before == 0.0f ? -before : before;
                default: return before;
            }
        };
        const float ta = like(tbc), qa = like(qc);
        tbc = next() % 8 == 0 ? 0.0f : f();
        const float qp = f(), qb = f();
        qc = next() % 8 == 0 ? -0.0f : f();
        if (next() % 3 == 0) year += static_cast<std::int32_t>(next() % 3) - 1;
        if (next() % 2 == 0) month = static_cast<std::int32_t>(next() % 14) - 1;
        rows.row(i, ta, tbc, qp, qa, qb, qc, year, month);
        lines += fixedLayoutText(row, {i, ta, tbc, qp, qa, qb, qc, year, month});
    }
    rows.finish();
    EXPECT_EQ(table.str(), lines);
}

}  // namespace
}  // namespace kesp
