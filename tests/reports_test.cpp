/*
 * Checks the report texts character by character, blanks and line ends included: the writers print
 * into string streams, and the result is compared with lines spelled out here or built by a
 * second, general way. Most tests share one flow: settingsFor makes the settings, a freshly made
 * table is filled by hand with a few values, and the writer gets both. Peak rows are also written
 * twice, in place and from their layout, for random values and for the records of real stations
 * run through the whole method. The peak file's heading goes the other way too, read back after it
 * is written.
 */
#include <bit>
#include <filesystem>
#include <limits>
#include <memory>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/run.h"
#include "text/render.h"
#include "text_reports/peak_report.h"
#include "text_reports/period_reports.h"
#include "text_reports/summary_report.h"
#include "text_reports/water_year_report.h"
#include "text/input_error.h"
#include "expected_texts.h"
#include "test_support.h"

namespace kesp {
namespace {

using test::crlf;

// Settings that differ between tests only in name and years; a test that needs another index, area
// or requirement sets it afterwards. The expected texts repeat the values fixed here (index 45,
// requirement 3, area 55.4), so a change here breaks them.
ReportSettings settingsFor(const char* name, int start, int end) {
    ReportSettings s;
    s.streamflowFileName = name;
    // Names are exactly 16 characters, padded or cut: "Indian.txt" gets six blanks, which the
    // headings then show. The station name is the first 12 of them and four blanks.
    s.streamflowFileName.resize(16, ' ');
    s.stationName = s.streamflowFileName.substr(0, 12) + "    ";
    s.startYear = start;
    s.endYear = end;
    s.recessionIndex = 45.0f;
    s.antecedentRequirement = 3;
    s.drainageArea = 55.4f;
    return s;
}

// The whole heading for settingsFor("Indian.txt", 1950, 1960). The trailing blanks belong to the
// fields and are compared like any other character.
const std::string kPeakHeader =
    test::kPeakFileNotice + crlf({
                                " INPUT FILE = Indian.txt      ",
                                " TIME PERIOD =         1950        1960",
                                " K =   45.00000    ",
                                " CRITICAL TIME =    9.648000    ",
                                " REQMT OF ANT. RECESSION :            3",
                                " ..TP...TS...TE.....TA.....TBC.....QP....QA.....QB....QC.......C.....DELQ....REC",
                                " H..YEAR..MON",
                            });

// The new table is used as it is made, with no peaks: the heading must still be written, and
// nothing after it.
TEST(WritePeakReport, HeaderOnlyWithoutPeaks) {
    auto peaks = std::make_unique<PeakTable>();
    auto series = std::make_unique<DaySeries>();
    std::ostringstream file;
    writePeakReport(file, settingsFor("Indian.txt", 1950, 1960), *peaks, *series);
    EXPECT_EQ(file.str(), kPeakHeader);
}

// Peaks are stored from rows[1] on, and peakCount is the index of the last. With day 1 on January
// 1, day 5 is in January and day 33 is past its 31 days, so the second row ends in month 2.
TEST(WritePeakReport, OneRowPerPeakWithTheYearAndMonthOfThePeakDay) {
    auto peaks = std::make_unique<PeakTable>();
    auto series = std::make_unique<DaySeries>();
    series->count = 40;
    series->firstDay = dayNumber(1990, 1, 1);
    peaks->peakCount = 2;
    peaks->rows[1] = {5, 8, 9, 4.0f, 13.576f, 30.0f, 16.0f, 9.2197f, 16.9528f, 22.6459f, 7.7331f, 0.19976f};
    // 1000.0 and 1234.5 with three decimals take eight characters, one more than their seven
    // columns: each field becomes seven asterisks, which run together into fourteen, and the
    // fields after them stay in place.
    peaks->rows[2] = {33, 35, 36, 13.576f, 42.58f, 2500.0f, 16.95f, 1000.0f, 1234.5f, -1.0f, -0.5f, -0.028f};
    std::ostringstream file;
    writePeakReport(file, settingsFor("Indian.txt", 1950, 1960), *peaks, *series);
    EXPECT_EQ(
        file.str(),
        kPeakHeader +
            crlf({"    5    8    9    4.00   13.58   30.0 16.000  9.220 16.953  22.646  7.733  0.200  1990   1",
                  "   33   35   36   13.58   42.58 2500.0 16.950**************  -1.000 -0.500 -0.028  1990   2"}));
}

// The peak rows written in place, each field at its column, are the lines of
// their layout: for every peak of the real records and for random rows, values
// that take the general way among them.
std::string writtenRow(std::int32_t tp, std::int32_t ts, std::int32_t te, const float (&reals)[9], std::int32_t year,
                       std::int32_t month) {
    std::ostringstream out;
    // The layout is a template argument here, while layoutRow gives the same layout to
    // fixedLayoutText as an ordinary one: the two ways must agree on every character.
    FixedLayoutRows<PEAK_ROW_LAYOUT> table(out);
    table.row(tp, ts, te, reals[0], reals[1], reals[2], reals[3], reals[4], reals[5], reals[6], reals[7], reals[8],
              year, month);
    // The stream is read only after the table is finished.
    table.finish();
    return out.str();
}
// The line to compare with: the same fourteen values in the same order as in writtenRow. The two
// parameter lists must be kept alike, or the tests compare different rows.
std::string layoutRow(std::int32_t tp, std::int32_t ts, std::int32_t te, const float (&r)[9], std::int32_t year,
                      std::int32_t month) {
    return fixedLayoutText(PEAK_ROW_LAYOUT,
                           {tp, ts, te, r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], year, month});
}

TEST(PeakRows, RandomRowsAreTheLinesOfTheirLayout) {
    // A fixed start gives the same rows on each run, so a failure at some i can be repeated. It
    // must not be 0: the shifts and exclusive ors below would then give 0 for ever.
    std::uint32_t state = 20261221;
    const auto next = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    // Three draws in sixteen are the special values: not a number, minus infinity and minus zero.
    // The others are finite numbers of either sign.
    const auto real = [&] {
        switch (next() % 16) {
            case 0: return std::numeric_limits<float>::quiet_NaN();
            case 1: return -std::numeric_limits<float>::infinity();
            case 2: return -0.0f;
            // The mask keeps the sign and the 23 bits of the fraction, and the exponent is put in
            // as 110 to 155. With the bias of 127 that is from 2^-17, about 0.0000076, to just
            // under 2^29, about 537 million: values that round to zero in their columns as well as
            // ones far too wide for them.
            default: return std::bit_cast<float>((next() & 0x807FFFFFu) | ((110 + next() % 46) << 23));
        }
    };
    const auto integer = [&] {
        const std::uint32_t bits = next();
        // Shifting by 0 to 31 bits spreads the numbers of digits, where plain random bits would
        // nearly all have nine or ten. Only a shift of 0 keeps the top bit, so negative values
        // come from that case alone.
        return static_cast<std::int32_t>(bits >> (next() % 32));  // every length, negative ones too
    };
    for (int i = 0; i < 50000; ++i) {
        float reals[9];
        for (float& r : reals) r = real();
        const std::int32_t tp = integer(), ts = integer(), te = integer(), year = integer(), month = integer();
        ASSERT_EQ(writtenRow(tp, ts, te, reals, year, month), layoutRow(tp, ts, te, reals, year, month)) << i;
    }
}

TEST(PeakRows, EveryPeakOfTheRealRecordsIsTheLineOfItsLayout) {
    const std::string data = KESP_SHARED_DIR "/data";
    // The records lie outside the project, so the test is skipped where they are absent. One file
    // stands for all four: if another is missing, the test fails at its run and is not skipped.
    if (!std::filesystem::exists(data + "/frbroad.txt")) GTEST_SKIP() << "no " << data << " beside the project";
    struct Record {
        const char* file;
        int start, end;
        float area, index;
    };
    long rows = 0;
    for (const Record& r :
         {Record{"deckers.txt", 1947, 1968, 63.2f, 40.0f}, Record{"frbroad.txt", 1901, 1999, 944.0f, 55.0f},
          Record{"verde.txt", 1989, 2022, 4671.0f, 80.0f}, Record{"yahara.txt", 1995, 2022, 73.9f, 60.0f}}) {
        RunInputs inputs;
        inputs.directory = data;
        inputs.streamflowFileName = r.file;
        inputs.startYear = r.start;
        inputs.endYear = r.end;
        inputs.drainageArea = r.area;
        inputs.recessionIndex = r.index;
        const RunResult run = runMethod(inputs);
        // Fatal, because the tables read below mean something only after a run that reached its
        // end.
        ASSERT_EQ(run.end, EndReason::None) << r.file;
        const PeakTable& peaks = run.state->peaks;
        const DaySeries& series = run.state->series;
        ASSERT_GT(peaks.peakCount, 100) << r.file;
        // Peaks count from 1 up to and including peakCount. The rows are counted over all four
        // records for the check at the end.
        for (std::int32_t p = 1; p <= peaks.peakCount; ++p, ++rows) {
            const PeakRow& row = peaks.rows[p];
            const auto day = static_cast<std::int32_t>(row.TP);
            const DayDate date = series.date(day);
            // In the order of the layout's columns, which writtenRow and layoutRow take by
            // position.
            const float reals[9] = {row.TA, row.TBC, row.QP, row.QA, row.QB, row.QC, row.C, row.DELQ, row.RECH};
            // Dates hold the year as a slot of the tables, so the offset is added to get the
            // calendar year that the row shows.
            const std::int32_t year = date.yearSlot + YEAR_SLOT_OFFSET, month = date.month;
            ASSERT_EQ(writtenRow(day, row.TS, row.TE, reals, year, month),
                      layoutRow(day, row.TS, row.TE, reals, year, month))
                << r.file << ", peak " << p;
        }
    }
    // Guards against a loop that passes because it compared next to nothing.
    EXPECT_GT(rows, 5000);
}

// The heading written, then read back by the same code: the settings it shows.
TEST(PeakFileHeading, ReadsBackWhatItWrote) {
    auto peaks = std::make_unique<PeakTable>();
    auto series = std::make_unique<DaySeries>();
    // Splits at the line feeds and drops the last character of each line, the carriage return that
    // getline leaves. The heading reader is thus given lines without their ends.
    const auto lines = [](const std::string& text) {
        std::vector<std::string> split;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) split.push_back(line.substr(0, line.size() - 1));  // the CR
        return split;
    };
    struct Case {
        const char* name;
        int start, end, requirement;
        float index;
        // The index is read back as the text of its field, blanks included, and not as a number:
        // seven significant digits in 15 characters, so 45 is 45.00000 and 0.6 is 0.6000000.
        const char* indexField;
    };
    // The names are shorter than, exactly, and far below the 16 characters of their field; the
    // years, requirements and indices vary in size as well.
    const Case cases[] = {{"Indian.txt", 1950, 1960, 3, 45.0f, "   45.00000    "},
                          {"a name of 16 ch.", 1891, 2040, 13, 0.6f, "  0.6000000    "},
                          {"x", 2040, 2040, 1, 123456.7f, "   123456.7    "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportSettings s = settingsFor(c.name, c.start, c.end);
        s.antecedentRequirement = c.requirement;
        s.recessionIndex = c.index;
        std::ostringstream file;
        writePeakReport(file, s, *peaks, *series);
        const std::vector<std::string> written = lines(file.str());
        // Without peaks the file is its heading alone, so this also ties PEAK_HEADING_LINES to
        // what the writer really writes.
        ASSERT_EQ(written.size(), PEAK_HEADING_LINES);
        const PeakFileHeading h = readPeakFileHeading(written);
        EXPECT_EQ(h.streamflowFileName, s.streamflowFileName);
        EXPECT_EQ(h.startYear, c.start);
        EXPECT_EQ(h.endYear, c.end);
        EXPECT_EQ(h.antecedentRequirement, c.requirement);
        EXPECT_EQ(h.indexField, c.indexField);
    }
    // A heading changed in a line it reads is refused, naming the line.
    std::ostringstream file;
    writePeakReport(file, settingsFor("Indian.txt", 1950, 1960), *peaks, *series);
    const std::vector<std::string> good = lines(file.str());
    const std::pair<std::size_t, const char*> changes[] = {{0, "  THIS IS FILE kesppek.txt"},
                                                           {6, " INPUT FILE ="},
                                                           {7, " TIME PERIOD =         19x0        1960"},
                                                           {10, " REQMT OF ANT. RECESSION :          abc"}};
    for (const auto& [line, text] : changes) {
        // A fresh copy for each change, so that just one line is wrong and the error can only be
        // about that one.
        std::vector<std::string> bad = good;
        bad[line] = text;
        // Caught by hand rather than with EXPECT_THROW, since the line number and the start of the
        // message are checked too.
        try {
            readPeakFileHeading(bad);
            ADD_FAILURE() << "line " << line + 1 << " was taken";
        } catch (const InputError& e) {
            EXPECT_EQ(e.line(), static_cast<std::int64_t>(line + 1));
            EXPECT_TRUE(std::string(e.what()).starts_with("kesppek.txt, line " + std::to_string(line + 1) + ": not "))
                << e.what();
        }
    }
    // Nine lines end with that of K, before the requirement at index 10: a heading cut short is
    // refused as well.
    EXPECT_THROW(readPeakFileHeading(std::vector<std::string>(good.begin(), good.begin() + 9)), InputError);
}

TEST(WriteSummaryReport, CompleteAndIncompleteLines) {
    auto series = std::make_unique<DaySeries>();
    auto peaks = std::make_unique<PeakTable>();
    peaks->peakCount = 57;
    peaks->totalRecharge = 123.45f;
    ReportSettings s = settingsFor("Indian.txt", 1951, 1960);
    s.recessionIndex = 45.2f;

    // 1951 to 1960 has ten years of 365 days and three leap days, 3653 in all. The last figure of
    // the line is the recharge for a mean year, 123.45 / 10 = 12.345.
    series->count = series->expectedCount = 3653;
    std::ostringstream sum;
    writeSummaryReport(sum, s, *series, *peaks);
    EXPECT_EQ(sum.str(), crlf({"Indian.txt    55.40  1951-1960     3         57      45.2     12.345"}));

    series->count = 3652;  // a single missing day is enough
    std::ostringstream marked;
    writeSummaryReport(marked, s, *series, *peaks);
    // The note takes the place of everything after the years: requirement, peaks, index and
    // recharge are not shown.
    EXPECT_EQ(marked.str(), crlf({"Indian.txt    55.40  1951-1960 *** record is not complete *** "}));
}

TEST(WriteSummaryReport, EdgesOfTheSummaryLine) {
    auto series = std::make_unique<DaySeries>();
    auto peaks = std::make_unique<PeakTable>();
    series->count = series->expectedCount = 365;
    ReportSettings s = settingsFor("a name of 12", 1990, 1990);
    // The line shows the first 12 characters of the station name, the leading blank included, and
    // not the streamflow file's name.
    s.stationName = " spaced name    ";
    s.drainageArea = 999.996f;  // rounds to 1000.00: too wide
    s.recessionIndex = 40.0f;
    peaks->totalRecharge = 0.4f;
    std::ostringstream sum;
    writeSummaryReport(sum, s, *series, *peaks);
    EXPECT_EQ(sum.str(), crlf({" spaced name ******  1990-1990     3          0      40.0      0.400"}));
    s.drainageArea = 0.5f;
    std::ostringstream small;
    writeSummaryReport(small, s, *series, *peaks);
    // From column 12 on: a blank, the area in six columns, and a blank. 1000.00 above needs seven
    // and so became six asterisks.
    EXPECT_EQ(small.str().substr(12, 8), "   0.50 ");
    // Both end years count, so 1990 to 1992 is three years and the result is the float nearest to
    // 1/3, compared exactly.
    EXPECT_EQ(meanYearlyRecharge(1.0f, 1990, 1992), 0.333333343f);
}

// The row is named by the year the water year ends in, and its first amount is the October to
// December quarter of the year before: 1.35 + 0.40 + 0.20 + 0.15 = 2.10. One quarter below the
// limit marks the whole row.
TEST(WriteWaterYearRow, SumsFourQuartersOrMarksThemIncomplete) {
    std::ostringstream file;
    writeWaterYearRow(file, 1952, 1.35f, 0.40f, 0.20f, 0.15f);
    writeWaterYearRow(file, 1952, 1.35f, INCOMPLETE_MONTH_VALUE, 0.20f, 0.15f);
    writeWaterYearRow(file, 1953, 0.0f, 0.0f, 0.0f, 0.0f);
    writeWaterYearRow(file, 1954, -99.0f, 1.0f, 0.0f, 0.0f);  // exactly the limit counts as complete
    EXPECT_EQ(file.str(), crlf({"Oct 1951 to Sept 1952       2.10", "Oct 1951 to Sept 1952     -99.99",
                                "Oct 1952 to Sept 1953       0.00", "Oct 1953 to Sept 1954     -98.00"}));
}

struct PeriodFiles {
    std::string monthly, quarterly, waterYear;
};

// The streams go in by position: monthly, quarterly, water year.
PeriodFiles writePeriods(const ReportSettings& s, const MonthlyRecharge& monthly) {
    std::ostringstream mon, qrt, wy;
    writePeriodReports({mon, qrt, wy}, s, monthly);
    return {mon.str(), qrt.str(), wy.str()};
}

using test::kWaterYearHeading;

// The monthly file around the given rows, for the settings of settingsFor with "Indian.txt". The
// total is passed as finished text, with the blanks of its field.
std::string monthlyFile(const std::string& rows, const char* total) {
    return crlf({"   ", " STREAMFLOW FILE =                  Indian.txt      ",
                 " RECESSION INDEX (DAYS/LOG CYCLE) =    45.00000    ",
                 " REQUIREMENT OF ANT. RECESSION  =              3", " PROGRAM VERSION = 2.0, FEBRUARY 2012 ", "   ",
                 "                         MONTHLY RECHARGE IN INCHES:",
                 "          J     F     M     A     M     J     J     A     S     O     N     D   ", " YEAR"}) +
           rows +
           crlf({"  ", std::string("                 TOTAL OF MONTHLY AMOUNTS  = ") + total, "  ",
                 "  RESULTS ON THE MONTHLY TIME SCALE SHOULD BE USED WITH CAUTION. ",
                 "  FILES KESPQRT.TXT AND KESPSUM.TXT GIVE RESULTS AT THE CORRECT  ",
                 "  TIME SCALES (QUARTER YEAR, YEAR, OR MORE).  "});
}

// The quarterly file's heading words and spaces the requirement differently from the monthly one,
// so the two are spelled out separately. Nothing follows the rows.
std::string quarterFile(const std::string& rows) {
    return crlf({"   ", " STREAMFLOW FILE =                  Indian.txt      ",
                 " RECESSION INDEX (DAYS/LOG CYCLE) =    45.00000    ",
                 " REQUIREMENT OF ANTEC. RECESSION =             3", " PROGRAM VERSION = 2.0, FEBRUARY 2012 ", "   ",
                 "        QUARTER-YEAR RECHARGE IN INCHES:          ",
                 "        --------------------------------          ",
                 "          JAN-    APR-    JULY-   OCT-    YEAR    ",
                 "          MAR     JUNE    SEPT    DEC     TOTAL   "}) +
           rows;
}

// Fills a calendar year from January on; the table's own index is the year's slot, with months
// from 1 to 12.
void setMonths(MonthlyRecharge& monthly, int year, std::initializer_list<float> months) {
    int m = 1;
    for (float v : months) monthly.at(year - YEAR_SLOT_OFFSET, m++) = v;
}

TEST(WritePeriodReports, TheExampleYearsInAllThreeFiles) {
    auto monthly = std::make_unique<MonthlyRecharge>();
    setMonths(*monthly, 1951, {0.12f, 0.34f, 0, 0.56f, 0, 0, 0, 0, 0.10f, 0.23f, 0.45f, 0.67f});
    // One missing month spoils the first quarter, the year and the water year it falls in. The
    // other quarters keep their sums, and the other months still count in the total: 2.47 + 1.35 +
    // 0.50 = 4.32.
    setMonths(*monthly, 1952, {0.30f, INCOMPLETE_MONTH_VALUE, 0.10f, 0.20f, 0, 0, 0, 0.05f, 0, 0.40f, 0.20f, 0.10f});
    setMonths(*monthly, 1953, {0.1f, 0.1f, 0.1f, 0.2f, 0, 0, 0, 0, 0, 0, 0, 0});
    auto files = writePeriods(settingsFor("Indian.txt", 1951, 1953), *monthly);
    EXPECT_EQ(
        files.monthly,
        monthlyFile(crlf({"  1951  0.12  0.34  0.00  0.56  0.00  0.00  0.00  0.00  0.10  0.23  0.45  0.67  2.47",
                          "  1952  0.30-99.99  0.10  0.20  0.00  0.00  0.00  0.05  0.00  0.40  0.20  0.10-99.99",
                          "  1953  0.10  0.10  0.10  0.20  0.00  0.00  0.00  0.00  0.00  0.00  0.00  0.00  0.50"}),
                    "   4.320000    "));
    EXPECT_EQ(files.quarterly, quarterFile(crlf({"  1951    0.46    0.56    0.10    1.35    2.47",
                                                 "  1952  -99.99    0.20    0.05    0.70  -99.99",
                                                 "  1953    0.30    0.20    0.00    0.00    0.50"})));
    // Three calendar years give two water years. The second is the last quarter of 1952 and the
    // first three of 1953: 0.70 + 0.30 + 0.20 + 0.00 = 1.20.
    EXPECT_EQ(files.waterYear,
              kWaterYearHeading + crlf({"Oct 1951 to Sept 1952     -99.99", "Oct 1952 to Sept 1953       1.20"}));
}

TEST(WritePeriodReports, OneYearAllIncompleteAndNegativeMonths) {
    auto monthly = std::make_unique<MonthlyRecharge>();
    setMonths(*monthly, 1990, {1.5f, 2.5f, 3.0f, 1.0f, 0.25f, 0.25f, 0, 0, 0, 0, 0.84f, 3.0f});
    auto one = writePeriods(settingsFor("Indian.txt", 1990, 1990), *monthly);
    EXPECT_EQ(one.waterYear, kWaterYearHeading);  // no water year lies wholly in one calendar year
    EXPECT_NE(
        one.monthly.find("  1990  1.50  2.50  3.00  1.00  0.25  0.25  0.00  0.00  0.00  0.00  0.84  3.00 12.34\r\n"),
        std::string::npos);
    EXPECT_NE(one.monthly.find("TOTAL OF MONTHLY AMOUNTS  =    12.34000    \r\n"), std::string::npos);

    for (int m = 1; m <= 12; ++m) {
        // Slots 91 and 92 are the years 1981 and 1982 written below.
        monthly->at(91, m) = INCOMPLETE_MONTH_VALUE;
        monthly->at(92, m) = INCOMPLETE_MONTH_VALUE;
    }
    // The table still holds 1990, but only the years of the settings count. With no complete month
    // among them the total is zero, which this field shows in exponent form.
    auto all = writePeriods(settingsFor("Indian.txt", 1981, 1982), *monthly);
    EXPECT_NE(all.monthly.find("TOTAL OF MONTHLY AMOUNTS  =   0.0000000E+00\r\n"), std::string::npos);
    EXPECT_NE(all.quarterly.find("  1982  -99.99  -99.99  -99.99  -99.99  -99.99\r\n"), std::string::npos);
    EXPECT_NE(all.waterYear.find("Oct 1981 to Sept 1982     -99.99\r\n"), std::string::npos);

    // A negative month between -99 and -90 makes the year total incomplete and is left out
    // of the total of monthly amounts, but its quarter keeps the plain sum; -90 itself counts.
    setMonths(*monthly, 2000, {-95.0f, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // The total for both years is 0.5 from 2000, without its -95, and -90 + 0.5 from 2001: -89.
    setMonths(*monthly, 2001, {-90.0f, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    auto negative = writePeriods(settingsFor("Indian.txt", 2000, 2001), *monthly);
    EXPECT_NE(negative.monthly.find(
                  "  2000-95.00  0.50  0.00  0.00  0.00  0.00  0.00  0.00  0.00  0.00  0.00  0.00-99.99\r\n"),
              std::string::npos);
    EXPECT_NE(negative.quarterly.find("  2000  -94.50    0.00    0.00    0.00  -99.99\r\n"), std::string::npos);
    EXPECT_NE(negative.quarterly.find("  2001  -89.50    0.00    0.00    0.00  -89.50\r\n"), std::string::npos);
    EXPECT_NE(negative.monthly.find("TOTAL OF MONTHLY AMOUNTS  =   -89.00000    \r\n"), std::string::npos);
    EXPECT_NE(negative.waterYear.find("Oct 2000 to Sept 2001     -89.50\r\n"), std::string::npos);
}

TEST(WritePeriodReports, ValuesTooWideForTheirFields) {
    auto monthly = std::make_unique<MonthlyRecharge>();
    // Months have six columns with two decimals: 999.99 just fits and touches the year before it,
    // while 1000.00 and -100.00 need seven and become asterisks.
    setMonths(*monthly, 1990, {999.99f, 1000.0f, -100.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    auto files = writePeriods(settingsFor("Indian.txt", 1990, 1990), *monthly);
    EXPECT_NE(files.monthly.find("  1990999.99************  0.00"), std::string::npos);
    // -100 is below both limits: its quarter and its year are incomplete.
    EXPECT_NE(files.monthly.find("  0.00-99.99\r\n"), std::string::npos);
    EXPECT_NE(files.quarterly.find("  1990  -99.99    0.00    0.00    0.00  -99.99\r\n"), std::string::npos);
}

}  // namespace
}  // namespace kesp
