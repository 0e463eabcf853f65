// The pieces of kesp-report: CSV fields, XML text, axes and ticks.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "analysis/monthly_recharge.h"
#include "record/calendar.h"
#include "text/csv.h"
#include "figures/svg.h"

namespace kesp {
namespace {

TEST(CsvTable, FieldsAsRfc4180HasThem) {
    CsvTable t({"name", "flow_cfs", "date"});
    t.text("plain").real(1234.5f).date(1901, 1, 2).endRow();
    t.text("a, comma").real(0.1f).date(2040, 12, 31).endRow();
    t.text("a \"quote\"").real(-0.0f).empty().endRow();
    t.text("two\nlines")
        .realUnless(INCOMPLETE_MONTH_VALUE, INCOMPLETE_MONTH_VALUE)
        .realUnless(-99.98f, INCOMPLETE_MONTH_VALUE)
        .endRow();
    t.integer(-7).real(std::numeric_limits<float>::infinity()).yesNo(true).endRow();
    EXPECT_EQ(t.content(),
              "name,flow_cfs,date\r\n"
              "plain,1234.5,1901-01-02\r\n"
              "\"a, comma\",0.1,2040-12-31\r\n"
              "\"a \"\"quote\"\"\",-0,\r\n"
              "\"two\nlines\",,-99.98\r\n"
              "-7,,true\r\n");
    EXPECT_EQ(t.rows(), 5u);
}

// Each real is the shortest decimal that reads back as the same float: a flow of
// 1,000 cfs or more, which the peak file's seven columns show as asterisks, too.
TEST(CsvTable, RealsReadBackAsTheSameFloat) {
    const std::pair<float, const char*> cases[] = {
        {958.2406f, "958.2406"},   {1909.1125f, "1909.1125"},    {0.01f, "0.01"}, {45.2f, "45.2"}, {1e-7f, "1e-07"},
        {16777216.0f, "16777216"}, {0.333333343f, "0.33333334"},
    };
    for (const auto& [value, expected] : cases) {
        CsvTable t({"v"});
        t.real(value).endRow();
        EXPECT_EQ(t.content(), std::string("v\r\n") + expected + "\r\n");
        EXPECT_EQ(std::stof(expected), value);
    }
}

// An integer written in place, by the short way below eight digits and generally
// beyond, is what std::to_chars writes, in a row that fills and is handed on.
TEST(CsvTable, IntegersAreWhatToCharsWrites) {
    // clang-format off
    const std::int64_t cases[] = {0, 7, -7, 99999999, -99999999, 100000000, -100000000, 12345678, 1234567890,
                                  std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()};
    // clang-format on
    CsvTable t({"n"});
    std::string expected = "n\r\n";
    for (int round = 0; round < 40; ++round) {  // one row of some 4,000 characters
        for (std::int64_t v : cases) {
            t.integer(v);
            char text[24];
            if (round > 0 || v != cases[0]) expected += ',';
            expected.append(text, std::to_chars(text, text + sizeof text, v).ptr);
        }
    }
    t.endRow();
    EXPECT_EQ(t.content(), expected + "\r\n");
}

// A date written in place is the date isoDate makes: the short way for years 0 to
// 9999 and the general way beyond, on the page's figures too.
TEST(CsvTable, DatesWrittenInPlaceAreTheDatesOfIsoDate) {
    const struct {
        std::int32_t year;
        int month, day;
    } cases[] = {
        // clang-format off
        {1901, 1, 2}, {0, 1, 1}, {9999, 12, 31}, {2000, 10, 1}, {1999, 99, 99},
        {-1, 1, 1}, {10000, 1, 1}, {2026, 100, 1}, {2026, 1, -1},
        {std::numeric_limits<std::int32_t>::min(), -2147483647 - 1, -2147483647 - 1},
        // clang-format on
    };
    for (const auto& c : cases) {
        char out[ISO_DATE_ROOM];
        EXPECT_EQ(std::string(out, writeIsoDate(out, c.year, c.month, c.day)), isoDate(c.year, c.month, c.day));
        std::string page;
        Appender(page).date(c.year, c.month, c.day);
        EXPECT_EQ(page, isoDate(c.year, c.month, c.day));
        CsvTable t({"d"});
        t.date(c.year, c.month, c.day).endRow();
        EXPECT_EQ(t.content(), "d\r\n" + isoDate(c.year, c.month, c.day) + "\r\n");
    }
    EXPECT_EQ(isoDate(987, 6, 5), "0987-06-05");
}

// A month's dates made from its first eight characters are the dates of isoDate,
// on every day of 1890 to 2100 (1900 not a leap year, 2000 one), and on days and
// months out of the calendar, and years beyond 0 to 9999, which go the general way.
TEST(CsvTable, AMonthsDatesAreTheDatesOfIsoDate) {
    for (std::int32_t year = 1890; year <= 2100; ++year) {
        for (int month = 1; month <= 12; ++month) {
            const MonthDates dates(year, month);
            for (int day = 1; day <= daysInMonth(year, month); ++day) {
                char out[ISO_DATE_ROOM];
                ASSERT_EQ(std::string(out, dates.write(out, day)), isoDate(year, month, day)) << year << month << day;
            }
        }
    }
    for (std::int32_t year : {0, 9999, -1, 10000, std::numeric_limits<std::int32_t>::min()}) {
        for (int month : {1, 0, 99, 100, -1}) {
            const MonthDates dates(year, month);
            for (int day : {1, 0, 9, 10, 31, 99, 100, -1}) {
                char out[ISO_DATE_ROOM];
                EXPECT_EQ(std::string(out, dates.write(out, day)), isoDate(year, month, day)) << year << month << day;
            }
        }
    }
}

// A count stepped from one value to the next writes what writeCsvInteger writes for
// each: across every carry of its digits from 1 to 10^6 and into nine digits, from
// negative values up through 0, and near the largest integers.
TEST(CsvTable, ACountSteppedIsTheIntegerItCounts) {
    for (std::int64_t first :
         {std::int64_t{1}, std::int64_t{-30}, std::int64_t{99999000}, std::numeric_limits<std::int64_t>::max() - 500}) {
        CsvCount count(first);
        for (std::int64_t v = first; v < first + (first == 1 ? 1000000 : 400); ++v) {
            char expected[CSV_INTEGER_ROOM], written[CSV_INTEGER_ROOM];
            ASSERT_EQ(count.value(), v);
            ASSERT_EQ(std::string(written, count.write(written)), std::string(expected, writeCsvInteger(expected, v)))
                << v;
            count.step();
        }
    }
    CsvTable t({"n"});
    CsvCount count(98);
    for (int i = 0; i < 3; ++i, count.step()) t.row(CSV_INTEGER_ROOM + 3).integer(count).end();
    EXPECT_EQ(t.content(), "n\r\n98\r\n99\r\n100\r\n");
}

// A row made at once (CsvTable::row) holds what the table's own fields write, for
// every kind of field and value, wherever the rows fall in the table's gathering.
TEST(CsvTable, ARowMadeAtOnceIsTheRowOfItsFields) {
    const float reals[] = {1234.5f,
                           0.1f,
                           -0.0f,
                           2560.0f,
                           1e-7f,
                           3e38f,
                           std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
    const std::int64_t integers[] = {0, -7, 99999999, -100000000, 1234567890, std::numeric_limits<std::int64_t>::min()};
    constexpr std::size_t kRoom = ISO_DATE_ROOM + CSV_INTEGER_ROOM + 2 * CSV_REAL_ROOM + CSV_YES_NO_ROOM + 6 + 2;
    CsvTable fields({"d", "n", "x", "y", "e", "z"}), rows({"d", "n", "x", "y", "e", "z"});
    for (int i = 0; i < 400; ++i) {
        const std::int32_t year = i % 5 == 0 ? 10000 + i : 1900 + i;
        const std::int64_t n = integers[i % std::size(integers)];
        const float x = reals[i % std::size(reals)], z = reals[(i / 3) % std::size(reals)];
        fields.date(year, i % 12 + 1, i % 28 + 1).integer(n).real(x).yesNo(i % 2 == 0).empty().real(z).endRow();
        rows.row(kRoom).date(year, i % 12 + 1, i % 28 + 1).integer(n).real(x).yesNo(i % 2 == 0).empty().real(z).end();
        if (i % 50 == 0) {
            fields.endRow();
            rows.row(2).end();  // no fields
        }
    }
    EXPECT_EQ(rows.size(), fields.size());
    EXPECT_EQ(rows.content(), fields.content());
    EXPECT_EQ(rows.rows(), fields.rows());
}

// A real kept for the next row gives the field that the real itself writes: where
// the value comes again bit for bit, where it does not (0 after -0 too), for the
// longest texts, for values that are not finite, across the table's gathering.
TEST(CsvTable, AKeptRealIsTheFieldOfItsValue) {
    const float reals[] = {1234.5f,          0.1f,       -0.0f,    0.0f, 2560.0f, 1e-7f,
                           -1.17549435e-38f, 3e38f,      INFINITY, NAN,  23.792f, 1909.1125f,
                           958.2406f,        1.7895932f, 0.1f,     0.1f};
    constexpr std::size_t kRoom = 4 * CSV_REAL_ROOM + 4 + 2;
    CsvTable plain({"a", "b", "c", "d"}), kept({"a", "b", "c", "d"});
    KeptReal first, second;
    for (int i = 0; i < 600; ++i) {
        // b is the next row's a, as a peak's TBC is the next peak's TA; d now and then.
        const float a = reals[i % std::size(reals)], b = reals[(i + 1) % std::size(reals)];
        const float d = reals[(i / 4) % std::size(reals)];
        plain.row(kRoom).real(a).real(b).real(d).real(d).end();
        kept.row(kRoom).real(a, first).real(b, first).real(d, second).real(d, second).end();
    }
    EXPECT_EQ(kept.content(), plain.content());
}

// Rows are gathered and added to the content a few kilobytes at a time: what the
// table gives, counts and hands on at any row is every row ended so far, never the
// row being made, however the rows fall across the gathering (rows without fields
// at its end, rows longer than it).
TEST(CsvTable, RowsEndedSoFarWhereverTheyFall) {
    CsvTable t({"a", "b"});
    std::string expected = "a,b\r\n", handedOn;
    for (int row = 0; row < 3000; ++row) {
        const int kind = row % 7;
        if (kind == 0) {
            t.endRow();  // no fields
            expected += "\r\n";
        } else if (kind == 3 && row % 5 == 0) {
            const std::string wide(static_cast<std::size_t>(row % 900), 'w');
            t.text(wide).integer(row).endRow();
            expected += wide + "," + std::to_string(row) + "\r\n";
        } else {
            t.integer(row).text(std::string(static_cast<std::size_t>(kind), 'x'));
            expected += std::to_string(row) + "," + std::string(static_cast<std::size_t>(kind), 'x');
            ASSERT_EQ(t.size(), expected.size() - handedOn.size() - (std::to_string(row).size() + 1 + kind)) << row;
            t.endRow();
            expected += "\r\n";
        }
        ASSERT_EQ(t.size(), expected.size() - handedOn.size()) << row;
        if (row % 997 == 0) handedOn += t.take();
        if (row % 1499 == 0) {
            t.integer(-1);  // a row being made, which is not handed on
            ASSERT_EQ(t.content(), expected.substr(handedOn.size())) << row;
            handedOn += t.content();
            t.clear();
            t.endRow();
            expected += "-1\r\n";
        }
    }
    EXPECT_EQ(handedOn + std::move(t).content(), expected);
    EXPECT_EQ(t.rows(), 3003u);
}

// A text appended escaped is the text escaped, wherever its characters to escape
// fall among the words of eight looked at at once, and beside bytes of UTF-8.
TEST(Svg, AppendedTextIsEscapedAsAnyText) {
    const std::string alphabet = "ab &<>\"9\xE2\x88\x92";
    std::mt19937 random(11);
    for (int n = 0; n < 3000; ++n) {
        std::string text;
        const int length = n % 41;
        for (int i = 0; i < length; ++i)
            text += (random() % 4 == 0) ? alphabet[random() % alphabet.size()] : static_cast<char>('a' + n % 26);
        std::string appended;
        Appender(appended).escaped(text);
        ASSERT_EQ(appended, xmlEscaped(text)) << text;
    }
}

TEST(Svg, EscapesTextAndMapsValuesToAxes) {
    EXPECT_EQ(xmlEscaped("a < b & \"c\" > d"), "a &lt; b &amp; &quot;c&quot; &gt; d");
    EXPECT_EQ(px(12.0), "12");
    EXPECT_EQ(px(12.345), "12.3");
    EXPECT_EQ(px(-0.01), "0");
    EXPECT_EQ(tickLabel(100000.0), "100000");
    EXPECT_EQ(tickLabel(0.5), "0.5");
    const Axis log = Axis::logarithmic(1.0, 1000.0, 300.0, 0.0);
    EXPECT_DOUBLE_EQ(log(1.0), 300.0);
    EXPECT_DOUBLE_EQ(log(10.0), 200.0);
    EXPECT_DOUBLE_EQ(log(1000.0), 0.0);
    EXPECT_DOUBLE_EQ(log(0.0), 300.0);  // no logarithm: the bottom
    const Axis linear = Axis::linear(0.0, 10.0, 0.0, 100.0);
    EXPECT_DOUBLE_EQ(linear(2.5), 25.0);
}

TEST(Svg, AnAxisGivesTheSamePixelsWithItsLogarithmsKept) {
    // Whole flows that come again and values between them, many more than the table
    // holds, so that entries are replaced; the floor and the values below it too.
    const Axis log = Axis::logarithmic(0.37, 91000.0, 214.0, 40.0);
    const Axis linear = Axis::linear(0.0, 10.0, 0.0, 100.0);
    AxisLogs logs;
    for (int round = 0; round < 2; ++round) {
        for (float v = 0.001f; v < 200000.0f; v *= 1.0013f) {
            for (float value : {v, std::round(v), -v}) {
                EXPECT_EQ(std::bit_cast<std::uint64_t>(log(value, logs)), std::bit_cast<std::uint64_t>(log(value)))
                    << value;
                EXPECT_EQ(linear(value, logs), linear(value)) << value;
            }
        }
    }
    EXPECT_EQ(log(0.0, logs), log(0.0));
}

// A grid kept is the grid of its axis: axes of the same range and pixels come again
// and again, others differ in only one of them, and there are more than are kept.
TEST(Svg, AGridKeptIsTheGridOfItsAxis) {
    LogGrids grids(62, 664, 10);
    const double lows[] = {0.05, 1, 2, 100, 200, 5000};
    const double highs[] = {10, 20000, 50000, 1e6};
    std::mt19937 random(17);
    std::uniform_int_distribution<int> low(0, 5), high(0, 3), pixels(0, 2), many(0, 199);
    for (int i = 0; i < 3000; ++i) {
        const double bottom = 214 - pixels(random), top = i > 2000 ? many(random) : 40.0;
        const Axis y = Axis::logarithmic(lows[low(random)], highs[high(random)], bottom, top);
        ASSERT_EQ(grids(y), logGrid(y, 62, 664, 10)) << i;
    }
    // The same axis after others: its grid as before.
    const Axis y = Axis::logarithmic(100, 20000, 214, 40);
    const std::string first = grids(y);
    for (double top = 0; top < 100; ++top) grids(Axis::logarithmic(100, 20000, 214, top));
    EXPECT_EQ(grids(y), first);
    EXPECT_EQ(first, logGrid(y, 62, 664, 10));
    EXPECT_EQ(LogGrids(0, 300, 12)(y), logGrid(y, 0, 300, 12));
}

TEST(Svg, TheFigureTagAndItsTextsEscapeWhatTheyShow) {
    EXPECT_EQ(svgOpen(960, 320.25, "Flow & peaks"),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"960\" height=\"320.3\" viewBox=\"0 0 960 320.3\" "
              "role=\"img\" aria-label=\"Flow &amp; peaks\">\n");
    EXPECT_TRUE(svgOpen(10, 20, "\"K\"", "k-flow").ends_with(" aria-label=\"&quot;K&quot;\" id=\"k-flow\">\n"));
    EXPECT_EQ(svgText(4, 7.5, "K < 50", "font-size=\"10\""),
              "<text x=\"4\" y=\"7.5\" font-size=\"10\">K &lt; 50</text>\n");
    EXPECT_TRUE(svgOpen(10, 20, "K", "wy-1990", "class=\"wide\"").ends_with(" id=\"wy-1990\" class=\"wide\">\n"));
    EXPECT_TRUE(svgOpen(10, 20, "K", {}, "data-low=\"1\"").ends_with(" aria-label=\"K\" data-low=\"1\">\n"));
    EXPECT_EQ(svgText(4, 7.5, "K"), "<text x=\"4\" y=\"7.5\">K</text>\n");
}

// A coordinate is its whole tenths of a pixel, the whole pixels' digits and the
// tenth after a point unless it is 0: the short ways for up to 9.9, up to 999.9 and
// up to eight digits, and the general one beyond, against the value read back.
TEST(Svg, CoordinatesAreTheirTenthsOfAPixel) {
    std::vector<long long> tenths;
    for (long long t = -10001; t <= 10001; ++t) tenths.push_back(t);
    for (long long t = 1; t < 100000000000LL; t = t * 3 + 7) tenths.insert(tenths.end(), {t, -t, t * 10, t * 10 + 1});
    for (long long t : {999999999LL, 1000000000LL, 1000000001LL, 99999999999LL}) tenths.push_back(t);
    for (long long t : tenths) {
        const std::string text = px(static_cast<double>(t) / 10.0);
        const unsigned long long magnitude =
            t < 0 ? static_cast<unsigned long long>(-t) : static_cast<unsigned long long>(t);
        std::string expected = t < 0 ? "-" : "";
        expected += std::to_string(magnitude / 10);
        if (magnitude % 10 != 0) (expected += '.') += static_cast<char>('0' + magnitude % 10);
        ASSERT_EQ(text, expected) << t;
    }
    std::string appended = "M";
    Appender(appended).px(1234.5)(" ").px(-0.04)(" ").px(98765432.1);
    EXPECT_EQ(appended, "M1234.5 0 98765432.1");
}

// A coordinate's text written once and then shown is what px() writes, from the
// longest coordinates to the shortest, and after whatever stands in the appender.
TEST(Svg, ACoordinateWrittenOnceIsItsPx) {
    std::vector<double> values = {0.0, -0.0, 0.04, -0.05, 0.05, 9.95, 99.95, -99.94, 1e300, -1e300, NAN, INFINITY};
    for (double v = 1e-3; v < 1e13; v *= 1.37) values.insert(values.end(), {v, -v, std::round(v), v + 0.05});
    values.insert(values.end(), {999999999999.9, -999999999999.94, 999999999999.96});
    std::string shown, written;
    {
        Appender many(shown);
        for (double v : values) {
            const PxText text(v);
            EXPECT_EQ(text.view(), px(v)) << v;
            many.px(text)(",");
            written += px(v) + ",";
        }
    }
    EXPECT_EQ(shown, written);
}

// The page's rounding is std::llround's: on halves and the doubles beside them,
// where a whole part no longer has a fraction, and on a spread of magnitudes.
TEST(Svg, RoundingHalvesAwayFromZeroAsTheLibraryDoes) {
    std::vector<double> values = {
        0.0,    -0.0,    0.49999999999999994, -0.49999999999999994, 0x1p52, 0x1p52 + 1, 0x1p53 + 2,
        0x1p62, -0x1p62, 4503599627370495.5,  -4503599627370495.5};
    for (int k = -20; k <= 20; ++k) {
        const double half = k + 0.5;
        values.insert(values.end(), {half, std::nextafter(half, -INFINITY), std::nextafter(half, INFINITY), k + 0.0});
    }
    for (double v = 1e-3; v < 4e17; v *= 1.0071) values.insert(values.end(), {v, -v, v * 10 + 0.5});
    for (double v : values) ASSERT_EQ(roundHalfAway(v), std::llround(v)) << v;
}

TEST(Svg, TicksAtOneTwoFiveSteps) {
    EXPECT_EQ(stepBelow(0.013), 0.01);
    EXPECT_EQ(stepBelow(37.0), 20.0);
    EXPECT_EQ(stepAbove(37.0), 50.0);
    EXPECT_EQ(stepAbove(50.0), 50.0);
    EXPECT_EQ(stepAbove(51.0), 100.0);
    EXPECT_EQ(logTicks(20.0, 500.0), (std::vector<double>{20, 50, 100, 200, 500}));
    EXPECT_EQ(logTicks(0.01, 0.05), (std::vector<double>{0.01, 0.02, 0.05}));
    EXPECT_EQ(linearTicks(0.0, 41.0, 5), (std::vector<double>{0, 10, 20, 30, 40}));
    EXPECT_EQ(linearTicks(-3.0, 12.0, 5), (std::vector<double>{0, 5, 10}));
}

// The power of ten read from its decimal text: the double nearest to it.
double powerOfTenText(int k) {
    const std::string text = "1e" + std::to_string(k);
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

TEST(Svg, TicksAreThePowersOfTenThemselvesOnEverySystem) {
    // Not 10 times the decade below (1e-5 * 10 is 1.0000000000000002e-4), nor what a
    // library's pow and log10 make of it a unit off.
    for (int k = -20; k <= 20; ++k) {
        const double power = powerOfTenText(k);
        SCOPED_TRACE(k);
        EXPECT_EQ(stepBelow(power), power);
        EXPECT_EQ(stepBelow(power * 1.5), power);
        EXPECT_EQ(stepAbove(power), power);
        EXPECT_EQ(stepAbove(power * 6), powerOfTenText(k + 1));
        EXPECT_EQ(logTicks(power, power * 10),
                  (std::vector<double>{power, 2 * power, 5 * power, powerOfTenText(k + 1)}));
    }
    EXPECT_EQ(logTicks(1e-5, 1e-3), (std::vector<double>{1e-5, 2e-5, 5e-5, 1e-4, 2e-4, 5e-4, 1e-3}));
    EXPECT_TRUE(logTicks(1.0, std::numeric_limits<double>::infinity()).empty());
}

}  // namespace
}  // namespace kesp
