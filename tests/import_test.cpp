// kesp-import's library: date forms and their order, delimiters and quoting,
// flows converted with their significant digits, the cells of days without a
// flow, whole records brought in, and the command line.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kesp_import/dates.h"
#include "kesp_import/delimited_text.h"
#include "kesp_import/flows.h"
#include "kesp_import/import_error.h"
#include "kesp_import/options.h"
#include "kesp_import/record_import.h"

namespace kesp {
namespace {

// ---- Dates ----

TEST(ImportDates, TheFormsADateCellMayTake) {
    // The expected value is empty for a cell that must be refused, so one table covers both the
    // forms that are read and the near misses.
    struct Case {
        const char* cell;
        std::optional<WrittenDate> expected;
    };
    // With the year first, the two remaining numbers are month and then day. In the other forms
    // they stay in the order written, so "31/01/2000" gives first 31 and second 1, and nothing is
    // decided yet about which of them is the day.
    const WrittenDate jan31{true, 2000, 1, 31};
    const Case cases[] = {
        {"2000-01-31", jan31},
        {" 2000-01-31 ", jan31},
        {"2000-01-31T00:00", jan31},
        {"2000-01-31 00:00:00", jan31},
        {"2000-01-31  12:30", jan31},
        {"2000-01-31T12:30:15.250Z", jan31},
        {"2000-01-31T12:30:15+01:00", jan31},
        {"2000-01-31 23:59-0500", jan31},
        {"2000/01/31", jan31},
        {"2000.1.31", jan31},
        {"31/01/2000", WrittenDate{false, 2000, 31, 1}},
        {"1.2.2000", WrittenDate{false, 2000, 1, 2}},
        {"01-02-2000 06:00", WrittenDate{false, 2000, 1, 2}},
        // Not dates.
        {"", std::nullopt},
        {"2000-01", std::nullopt},
        {"2000-01-31T", std::nullopt},
        {"2000-01-31T24:00", std::nullopt},
        {"2000-01-31T12", std::nullopt},
        {"2000-01-31x", std::nullopt},
        {"2000-01/31", std::nullopt},  // two separators
        {"20000131", std::nullopt},
        {"31/01/00", std::nullopt},  // a year of two digits names no century
        {"2000-01-2000", std::nullopt},
        {"Jan 31 2000", std::nullopt},
        {"12.50", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = readWrittenDate(c.cell);
        // Both sides must agree on whether there is a date before the fields are compared. ASSERT
        // leaves the test here on a mismatch, which keeps the arrows below from reading an empty
        // optional, on the result or on the expectation.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << '"' << c.cell << '"';
        if (!got) continue;
        EXPECT_EQ(got->yearFirst, c.expected->yearFirst) << c.cell;
        EXPECT_EQ(got->year, c.expected->year) << c.cell;
        EXPECT_EQ(got->first, c.expected->first) << c.cell;
        EXPECT_EQ(got->second, c.expected->second) << c.cell;
    }
}

TEST(ImportDates, TheDayTheOrderNamesInTheGregorianCalendar) {
    // An empty expectation means that the cell has the form of a date but names no day under the
    // given order.
    struct Case {
        const char* cell;
        DateOrder order;
        std::optional<CalendarDate> expected;
    };
    const Case cases[] = {
        {"2000-02-29", DateOrder::Iso, CalendarDate{2000, 2, 29}},
        {"1900-02-29", DateOrder::Iso, std::nullopt},  // 1900 is a common year
        {"2001-02-29", DateOrder::DayFirst, std::nullopt},
        {"2001-04-31", DateOrder::MonthFirst, std::nullopt},
        {"2001-12-31", DateOrder::MonthFirst, CalendarDate{2001, 12, 31}},  // the year first is never turned round
        {"02/01/2000", DateOrder::DayFirst, CalendarDate{2000, 1, 2}},
        {"02/01/2000", DateOrder::MonthFirst, CalendarDate{2000, 2, 1}},
        {"02/01/2000", DateOrder::Iso, std::nullopt},
        {"31/04/2000", DateOrder::DayFirst, std::nullopt},
        {"13/01/2000", DateOrder::MonthFirst, std::nullopt},
        {"00/01/2000", DateOrder::DayFirst, std::nullopt},
    };
    for (const Case& c : cases) {
        // The result of readWrittenDate is dereferenced at once, so each cell of this table has to
        // be one it can read; cells of no date form belong in the test above. The refusals here
        // therefore come from calendarDate: "13/01/2000" month first would ask for month 13, and
        // "02/01/2000" under Iso has no year in front.
        const auto got = calendarDate(*readWrittenDate(c.cell), c.order);
        EXPECT_EQ(got, c.expected) << c.cell;
    }
    // Month and day are padded to two digits, so that 1 and 2 come out as 01 and 02.
    EXPECT_EQ(isoText({1891, 1, 2}), "1891-01-02");
}

TEST(ImportDates, ADayAbove12SettlesTheOrderOverTheFile) {
    using F = DateOrderEvidence::Finding;
    // The cells stand for the date column of one file, in the order of its lines.
    struct Case {
        std::vector<const char*> cells;
        F finding;
        DateOrder order;  // when settled
    };
    const Case cases[] = {
        {{"01/02/2000", "13/02/2000", "05/03/2000"}, F::Settled, DateOrder::DayFirst},
        {{"01/02/2000", "02/13/2000"}, F::Settled, DateOrder::MonthFirst},
        {{"01/02/2000", "02/03/2000"}, F::Ambiguous, DateOrder::DayFirst},
        {{"01/01/2000", "02/02/2000"}, F::Settled, DateOrder::DayFirst},  // either order reads the same days
        {{"2000-01-02", "2000-01-03"}, F::Settled, DateOrder::DayFirst},
        {{"13/01/2000", "01/13/2000"}, F::Conflicting, DateOrder::DayFirst},
        {{"01/02/2000", "40/02/2000"}, F::Ambiguous, DateOrder::DayFirst},  // no day at all is no evidence
    };
    for (const Case& c : cases) {
        // The evidence gathers over the cells it is given, so each case needs a fresh object; a 13
        // left from one case would settle the next.
        DateOrderEvidence evidence;
        std::int64_t line = 0;
        // Each date is handed in with its line number, counted from 1. An import that fails on
        // conflicting orders names a line for each order, as the messages tested further down
        // show.
        for (const char* cell : c.cells) evidence.add(*readWrittenDate(cell), ++line);
        EXPECT_EQ(evidence.finding(), c.finding) << c.cells.front() << " ... " << c.cells.back();
        // The order is compared for settled cases alone. In the ambiguous and conflicting rows the
        // DayFirst of the table is a filler and says nothing about what order() gives there.
        if (c.finding == F::Settled) {
            EXPECT_EQ(evidence.order(), c.order) << c.cells.back();
        }
    }
}

// ---- Delimited text ----

TEST(ImportDelimited, TheDelimiterOfAHeaderRow) {
    struct Case {
        const char* header;
        std::optional<char> expected;
    };
    const Case cases[] = {
        {"date,flow", ','},          {"date;flow (m3/s)", ';'},
        {"date\tflow", '\t'},        {"Datum;Abfluss, m3/s;Flag", ';'},  // a comma inside a name
        {"\"date;time\",flow", ','},                                     // a semicolon inside quotes
        {"\"a,b\";\"c,d\";e", ';'},  {"date;flow,x", ';'},               // a tie: semicolon before comma
        {"date\tflow;q,v", '\t'},                                        // a tie: tab first
        {"date flow", std::nullopt}, {"", std::nullopt},
    };
    // The candidate found most often outside quotes wins: "Datum;Abfluss, m3/s;Flag" has two
    // semicolons against one comma. In "\"a,b\";\"c,d\";e" the commas lie inside quotes and do not
    // count. A header with none of the three gives no delimiter, even if it has spaces.
    for (const Case& c : cases) EXPECT_EQ(detectDelimiter(c.header), c.expected) << c.header;
}

// Reads a text to its end and returns all its records. The file name "t.csv" and the first line
// number 1 are what the messages and line numbers of the tests below rest on. An ImportError from
// the reader passes through to the caller.
std::vector<TextRecord> records(std::string_view text, char delimiter, bool quoting) {
    RecordReader reader(text, delimiter, quoting, "t.csv", 1);
    std::vector<TextRecord> all;
    // One record is handed to the reader again and again and copied after each call, so next has
    // to replace its contents completely. A field left over from a longer record would show up in
    // the shorter one after it.
    TextRecord record;
    while (reader.next(record)) all.push_back(record);
    return all;
}

TEST(ImportDelimited, RecordsWithQuotingAfterRfc4180) {
    const std::string text = "a,\"b,c\",\"say \"\"hi\"\"\"\r\n\"two\nlines\",,x\n\nlast";
    const auto got = records(text, ',', true);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].fields, (std::vector<std::string>{"a", "b,c", "say \"hi\""}));
    // The fields are unquoted, but the written form keeps the quotes and doubled quotes of the
    // input, without the line end. Error messages can thus show a line as it stands in the file.
    EXPECT_EQ(got[0].written, "a,\"b,c\",\"say \"\"hi\"\"\"");
    EXPECT_EQ(got[0].line, 1);
    EXPECT_EQ(got[1].fields, (std::vector<std::string>{"two\nlines", "", "x"}));
    EXPECT_EQ(got[1].line, 2);
    // A blank line comes back as a record of one empty field and is not dropped by the reader. Its
    // number is 4 because the record before it took up two lines.
    EXPECT_EQ(got[2].fields, (std::vector<std::string>{""}));
    EXPECT_EQ(got[2].line, 4);
    // The last record counts although no line end follows it.
    EXPECT_EQ(got[3].fields, (std::vector<std::string>{"last"}));
    EXPECT_EQ(got[3].line, 5);

    // Without quoting (agency files) a quote is a character like any other; a lone CR too.
    const auto plain = records("a\t\"b\tc\"\r\nx\ry\n", '\t', false);
    // The line end after the second line closes that record and does not start an empty third one.
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0].fields, (std::vector<std::string>{"a", "\"b", "c\""}));
    EXPECT_EQ(plain[1].fields, (std::vector<std::string>{"x\ry"}));
}

TEST(ImportDelimited, BadQuotingIsAnErrorThatNamesItsLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"a,b\n\"open,c\nd\n", "t.csv, line 2: a quoted field is not closed before the end of the file"},
        {"a,\"b\"c,d\n", "t.csv, line 1: text after the closing quote of a field: \"a,\"b\"c\""},
    };
    for (const Case& c : cases) {
        try {
            // The records are of no interest here; the call is made for the exception it must
            // throw, and going on to the next line is the failure.
            records(c.text, ',', true);
            ADD_FAILURE() << c.text;
        } catch (const ImportError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// ---- Flows ----

TEST(ImportFlows, ConvertedWithTheSignificantDigitsTheyWereWrittenWith) {
    // The expected flow is a text and not a number, because the count of digits is part of the
    // result: "100.0" and "100" would be equal as numbers.
    struct Case {
        const char* cell;
        FlowUnit unit;
        const char* cfs;
    };
    const FlowUnit cfs = FlowUnit::Cfs, m3 = FlowUnit::CubicMetresPerSecond, ls = FlowUnit::LitresPerSecond;
    const Case cases[] = {
        {"1.23", m3, "43.4"},
        {"0.5", m3, "18"},  // at least two digits after a change of units
        {"5", m3, "180"},
        {"12.50", m3, "441.4"},  // a trailing zero is a digit written
        {"100", m3, "3530"},
        {"2.832", m3, "100.0"},  // the rounding carries into a new digit, the digits kept
        {"2.83", m3, "99.9"},
        {"0.050", m3, "1.8"},
        {"0.001", m3, "0.035"},
        {"2.5e-3", m3, "0.088"},
        {"123456", m3, "4359810"},
        {"0", m3, "0"},
        {"0.000", m3, "0"},
        {"1234", ls, "43.58"},
        {"1000", ls, "35.31"},
        // In cfs plain digits pass as written; other forms are written plainly.
        {"007", cfs, "007"},
        {"12.50", cfs, "12.50"},
        {".5", cfs, ".5"},
        {"1.5E+02", cfs, "150"},
        {"+3", cfs, "3"},
        {"-0", cfs, "0"},
        {"1e-7", cfs, "0.0000001"},
    };
    // One cubic metre is about 35.3147 cubic feet. "1.23" has three digits, so 43.437 becomes
    // 43.4; "0.5" has one, raised to two, so 17.66 becomes 18; "100" counts as three, so 3531.47
    // becomes 3530. For litres the factor is a thousandth of that: "1234" gives 43.578, written
    // with four digits as 43.58.
    for (const Case& c : cases) {
        const FlowCell got = readFlowCell(c.cell, c.unit, false);
        EXPECT_EQ(got.kind, FlowCell::Kind::Flow) << c.cell;
        EXPECT_EQ(got.text, c.cfs) << c.cell << " " << unitText(c.unit);
    }
    // A decimal comma, where the delimiter leaves the comma free.
    EXPECT_EQ(readFlowCell("1,5", m3, true).text, "53");
    // Even in cfs, where plain digits pass as written, a decimal comma has to become a point in
    // the output.
    EXPECT_EQ(readFlowCell("1,5", cfs, true).text, "1.5");
    // Without the decimal-comma flag the cell is refused and is not guessed to be a number with a
    // separator of thousands.
    EXPECT_EQ(readFlowCell("1,5", cfs, false).kind, FlowCell::Kind::Unreadable);
}

TEST(ImportFlows, PlainDecimalsOfAGivenNumberOfDigits) {
    struct Case {
        double value;
        int digits;
        const char* text;
    };
    const Case cases[] = {
        {441.43, 4, "441.4"}, {43578.7, 3, "43600"}, {0.0012345, 2, "0.0012"},          {9.96, 2, "10"},
        {-2.5, 3, "-2.50"},   {1.0, 1, "1"},         {123.0, 40, "123.00000000000000"}, {0.0, 5, "0"},
    };
    // Large numbers are filled up with zeros instead of taking an exponent: 43578.7 with three
    // digits is 43600. Rounding 9.96 to two digits gives 10, not 10.0, so the carry adds no digit.
    // A request for 40 digits stops far short of them, and zero is a bare "0" whatever the number
    // asked for.
    for (const Case& c : cases) EXPECT_EQ(plainDecimal(c.value, c.digits), c.text) << c.value;
}

TEST(ImportFlows, TheCellsOfDaysWithoutAFlowAndTheirKinds) {
    // For a cell that is neither a flow nor a mark of a missing value the text is null, which
    // means that it is not checked.
    struct Case {
        const char* cell;
        FlowCell::Kind kind;
        const char* text;  // the kind counted, for a day without a flow
    };
    using K = FlowCell::Kind;
    const Case cases[] = {
        {"", K::NoFlow, "empty"},
        {"   ", K::NoFlow, "empty"},
        {"NA", K::NoFlow, "NA"},
        {"na", K::NoFlow, "na"},
        {"N/A", K::NoFlow, "N/A"},
        {"#N/A", K::NoFlow, "#N/A"},
        {"NaN", K::NoFlow, "NaN"},
        {"nan", K::NoFlow, "nan"},
        {"null", K::NoFlow, "null"},
        {"-", K::NoFlow, "-"},
        {" Ice ", K::NoFlow, "Ice"},
        {"ICE", K::NoFlow, "ICE"},
        {"Eqp", K::NoFlow, "Eqp"},
        {"Bkw", K::NoFlow, "Bkw"},
        {"Dis", K::NoFlow, "Dis"},
        {"Ssn", K::NoFlow, "Ssn"},
        {"Mnt", K::NoFlow, "Mnt"},
        {"***", K::NoFlow, "***"},
        {"-9999", K::NoFlow, "-9999"},
        {"-999.99", K::NoFlow, "-999.99"},
        {"-9999.0", K::NoFlow, "-9999.0"},
        {"-99", K::NoFlow, "-99"},
        {"-9", K::NoFlow, "negative"},
        {"-9998", K::NoFlow, "negative"},
        {"-1.5", K::NoFlow, "negative"},
        {"-1e3", K::NoFlow, "negative"},
        // Neither flows nor marks of a missing value: the import stops there.
        {"abc", K::Unreadable, nullptr},
        {"inf", K::Unreadable, nullptr},
        {"1.2.3", K::Unreadable, nullptr},
        {"1 000", K::Unreadable, nullptr},
        {"1e", K::Unreadable, nullptr},
        {"1e400", K::Unreadable, nullptr},
        {"Rat", K::Unreadable, nullptr},
    };
    // A mark keeps its spelling once the spaces around it are gone, so "NA" and "na" are counted
    // as different kinds while " Ice " is "Ice". Blank cells share the name "empty". Of the
    // negative numbers, those known as marks, such as -999.99, keep their own text, and others
    // such as -9998 are pooled as "negative".
    for (const Case& c : cases) {
        const FlowCell got = readFlowCell(c.cell, FlowUnit::Cfs, false);
        EXPECT_EQ(got.kind, c.kind) << '"' << c.cell << '"';
        if (c.text != nullptr) {
            EXPECT_EQ(got.text, c.text) << c.cell;
        }
    }
    // Flows too large or too small to write in kesp's line.
    EXPECT_EQ(readFlowCell("1e300", FlowUnit::CubicMetresPerSecond, false).kind, K::Unreadable);
    // A flow this small is refused and not rounded to 0, since 0 is a valid flow of its own and
    // would change the meaning of the day.
    EXPECT_EQ(readFlowCell("1e-50", FlowUnit::CubicMetresPerSecond, false).kind, K::Unreadable);
}

TEST(ImportFlows, UnitNames) {
    // An empty unit means that the name is not known. Capitals make no difference, but the whole
    // name has to match: "m3" without a time is not taken for m3/s.
    struct Case {
        const char* name;
        std::optional<FlowUnit> unit;
    };
    // clang-format off
    const Case cases[] = {
        {"cfs", FlowUnit::Cfs}, {"CFS", FlowUnit::Cfs}, {"ft3/s", FlowUnit::Cfs}, {"ft^3/s", FlowUnit::Cfs},
        {"m3/s", FlowUnit::CubicMetresPerSecond}, {"M3/S", FlowUnit::CubicMetresPerSecond},
        {"cms", FlowUnit::CubicMetresPerSecond}, {"l/s", FlowUnit::LitresPerSecond}, {"L/s", FlowUnit::LitresPerSecond},
        {"mm/d", std::nullopt}, {"", std::nullopt}, {"m3", std::nullopt},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(flowUnitNamed(c.name), c.unit) << c.name;
}

// ---- Whole records ----

ImportedRecord imported(const std::string& input, ImportSettings settings = {}) {
    // No file is opened: "in.csv" is just the name that appears in the heading of the output and
    // in the messages. With the default settings the import has to find the delimiter, columns,
    // units and date order by itself.
    return importRecord(input, "in.csv", settings);
}

// The data lines of a daily-values file, after its five heading lines.
std::string dataLines(const std::string& text) {
    std::size_t at = 0;
    // Each turn steps past one line end. The text must hold at least five of them: find gives npos
    // when there is none left, and npos + 1 is 0, which would start again from the top.
    for (int i = 0; i < 5; ++i) at = text.find('\n', at) + 1;
    return text.substr(at);
}

TEST(ImportRecord, TheFileKespReadsWithItsHeadingAndOneLinePerDate) {
    // The lines are out of order on purpose: the output is sorted by date. The day 13 on the
    // second data line settles the whole file as day first, so 02/01/2000 above it is 2 January.
    const ImportedRecord record = imported(
        "Date,Discharge (m3/s),Flag\r\n02/01/2000,1.23,\"ok, checked\"\r\n13/01/2000,NA,\r\n01/01/2000,0.5,\r\n");
    // KESP_VERSION is a string literal joined to its neighbours by the compiler, so the expected
    // heading follows the version of the build. The site is 00000000 because the input names none.
    // The flag column is dropped, and the NA day keeps its line with an empty flow.
    EXPECT_EQ(record.text, "# daily values imported by kesp-import " KESP_VERSION
                           "\n"
                           "# from the file in.csv\n"
                           "# flows in cubic feet per second (cfs)\n"
                           "agency_cd\tsite_no\tdatetime\tflow_cfs\tflow_cd\n"
                           "5s\t15s\t10d\t14n\t10s\n"
                           "XX\t00000000\t2000-01-01\t18\t\n"
                           "XX\t00000000\t2000-01-02\t43.4\t\n"
                           "XX\t00000000\t2000-01-13\t\t\n");
    // The count is of dates that have a line, not of the days between the ends: 1 to 13 January
    // spans 13 days, but the ten days absent from the input are neither counted nor filled in.
    EXPECT_EQ(record.days, 3);
    EXPECT_EQ(extentText(record), "3 days, 2000-01-01 to 2000-01-13");
    EXPECT_EQ(reportLines(record.report), (std::vector<std::string>{"1 day without a flow: NA 1; first 2000-01-13"}));
}

TEST(ImportRecord, TheReportCountsDaysWithoutAFlowByKindDuplicatesAndDatesOutsideKespsYears) {
    // 1951-01-18 comes three times and 1951-01-12 twice, which makes three replacements. The last
    // line of 01-18 is "Ice", so a day without a flow displaces the flows 5 and 6, while the 7 for
    // 01-12 displaces an "Ice".
    const ImportedRecord record = imported(
        "date,flow_cfs\n"
        "1951-01-14,Eqp\n1951-01-12,Ice\n1951-01-13,Ice\n1951-01-15,\n1951-01-16,-9999\n1951-01-17,-3\n"
        "1951-01-18,5\n1951-01-18,6\n1951-01-12,7\n1951-01-18,Ice\n"  // the later line of a date kept
        "1890-12-31,1\n2041-01-01,x\n");                              // skipped unread
    EXPECT_EQ(dataLines(record.text),
              "XX\t00000000\t1951-01-12\t7\t\n"
              "XX\t00000000\t1951-01-13\t\t\n"
              "XX\t00000000\t1951-01-14\t\t\n"
              "XX\t00000000\t1951-01-15\t\t\n"
              "XX\t00000000\t1951-01-16\t\t\n"
              "XX\t00000000\t1951-01-17\t\t\n"
              "XX\t00000000\t1951-01-18\t\t\n");
    // Kinds are counted after the duplicates are resolved: the "Ice" of 01-12 is gone, and those
    // of 01-13 and 01-18 make two. "First" means the earliest date, not the first line met, since
    // the file begins with 01-14 and its first repeated date is 01-18. The "x" of 2041 raises no
    // error because the date is checked before the flow is read.
    EXPECT_EQ(reportLines(record.report),
              (std::vector<std::string>{
                  "6 days without a flow: Ice 2, Eqp 1, empty 1, -9999 1, negative 1; first 1951-01-13",
                  "3 duplicate dates: the later line kept; first 1951-01-12",
                  "warning: 2 lines dated outside 1891-2040, the years kesp reads, skipped; first 1890-12-31",
              }));
}

TEST(ImportRecord, AnAgencyFileWithWordsForFlows) {
    const std::string agency =
        "# a heading\n"
        "agency_cd\tsite_no\tdatetime\t01_00060_00003\t01_00060_00003_cd\n"
        "5s\t15s\t20d\t14n\t10s\n"
        "XX\t77700001\t2007-01-26\t464\tP\n"
        "XX\t77700001\t2007-01-27\tIce\tP\n"
        "XX\t77700001\t2007-01-28\t\t\n"
        "XX\t77700001\t2007-01-29\t12.50\tA:e\n";
    // No units are set and the column name gives none, yet the flows pass unchanged: those of an
    // agency file are taken as cfs. The site number comes from its own column, the line of column
    // formats is skipped, and the codes after the flows are dropped.
    const ImportedRecord record = imported(agency);
    EXPECT_EQ(dataLines(record.text),
              "XX\t77700001\t2007-01-26\t464\t\n"
              "XX\t77700001\t2007-01-27\t\t\n"
              "XX\t77700001\t2007-01-28\t\t\n"
              "XX\t77700001\t2007-01-29\t12.50\t\n");
    EXPECT_EQ(reportLines(record.report),
              (std::vector<std::string>{"2 days without a flow: Ice 1, empty 1; first 2007-01-27"}));
    // --name gives the site; --units and --flow-column apply as to a table.
    ImportSettings settings;
    settings.site = "Synthetic_1";
    settings.unit = FlowUnit::CubicMetresPerSecond;
    settings.flowColumn = "01_00060_00003";
    const std::string lines = dataLines(imported(agency, settings).text);
    // One line is enough to show all the settings at work: the given site replaces 77700001, and
    // 464 as m3/s is about 16386 cfs, written with three digits as 16400.
    EXPECT_EQ(lines.substr(0, lines.find('\n')), "XX\tSynthetic_1\t2007-01-26\t16400\t");
}

TEST(ImportRecord, TheColumnsFoundByTheirNamesAndTheUnitsTheNamesSay) {
    // Exactly one of flow and error is set in each row; the other is null.
    struct Case {
        const char* header;  // then one line: the date, 1000, 2
        const char* flow;    // as written; empty: an error expected
        const char* error;
    };
    const Case cases[] = {
        {"date,flow (m3/s)", "35310", nullptr},
        {"Date,Discharge [l/s]", "35.31", nullptr},
        {"DATE,discharge_cfs", "1000", nullptr},
        {"datetime,Q (cms)", "35310", nullptr},
        {"Date (UTC),value ft3/s", "1000", nullptr},
        {"time,flow,cfs", nullptr, "does not say its units"},          // the third column is not the flow's units
        {"date,flow,value (cfs)", nullptr, "does not say its units"},  // flow before value
        {"date,q_flag (m3/s),q", nullptr, "does not say its units"},   // "q_flag" is no flow column
        {"day,flow (mm/d)", nullptr, "is in units kesp-import does not know: give --units"},
        {"date,flows (m3/s)", nullptr, "has no flow column: name it with --flow-column"},
        {"when,flow (m3/s)", nullptr, "has no date column: name it with --date-column"},
        {"date,flow (m3/s),Flow (cfs)", nullptr, "has more than one flow column: name one with --flow-column"},
        {"date,Date,flow_cfs", nullptr, "has more than one date column"},
    };
    for (const Case& c : cases) {
        // The flow 1000 tells the units apart: it becomes 35310 from m3/s, 35.31 from l/s and
        // stays 1000 in cfs. The 2 in the third field would show that the wrong column was read.
        // Under headers of two columns it is a surplus field, which the import accepts.
        const std::string input = std::string(c.header) + "\n2000-01-01,1000,2\n";
        try {
            const ImportedRecord record = imported(input);
            // Stops a header that was expected to fail but was imported, before the null pointer
            // is made into a string below.
            ASSERT_NE(c.flow, nullptr) << c.header;
            EXPECT_EQ(dataLines(record.text), "XX\t00000000\t2000-01-01\t" + std::string(c.flow) + "\t\n") << c.header;
        } catch (const ImportError& e) {
            // The counterpart for a header that should have been imported: c.error is null there
            // and must not reach find.
            ASSERT_NE(c.error, nullptr) << c.header << ": " << e.what();
            // A part of the message is enough here; the test of inputs that cannot be brought in
            // compares whole messages.
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
    // The options name the columns and the units; --units wins over the name, with a warning.
    ImportSettings settings;
    // "when" is not a name the import recognises by itself, as the table above shows, so this
    // column is found through the setting alone.
    settings.dateColumn = "when";
    settings.flowColumn = "Flow (cfs)";
    settings.unit = FlowUnit::CubicMetresPerSecond;
    const ImportedRecord record = imported("when,Flow (cfs),x\n2000-01-01,1,2\n", settings);
    // The flow 1 has become 35, so it was converted from m3/s although the column name says cfs.
    EXPECT_EQ(dataLines(record.text), "XX\t00000000\t2000-01-01\t35\t\n");
    EXPECT_EQ(record.report.warnings,
              (std::vector<std::string>{
                  "warning: the flow column \"Flow (cfs)\" says cfs; its flows are taken as m3/s, as --units says"}));
}

TEST(ImportRecord, DelimitersDecimalCommasAndTheDateOrderGiven) {
    // The semicolon as delimiter leaves the comma free for decimals, so "1,5" is 1.5 m3/s, or 53
    // cfs. The 13 on the second line makes 01.02 the first of February. The 29 characters are the
    // first line with its line end and the start of the next.
    EXPECT_EQ(dataLines(imported("Date;Flow (m3/s)\n01.02.2000;1,5\n13.02.2000;2\n").text).substr(0, 29),
              "XX\t00000000\t2000-02-01\t53\t\nXX");
    ImportSettings settings;
    // With the delimiter given, the comma stays inside the column name "date,x", which is still
    // found as the date column.
    settings.delimiter = ';';
    // 01/02/2000 on its own would be ambiguous and stop the import; the order given makes it 2
    // January.
    settings.dateOrder = DateOrder::MonthFirst;
    EXPECT_EQ(dataLines(imported("date,x;flow_cfs\n01/02/2000;7\n", settings).text), "XX\t00000000\t2000-01-02\t7\t\n");
}

TEST(ImportRecord, InputsThatCannotBeBroughtIn) {
    struct Case {
        const char* input;
        const char* message;
    };
    const Case cases[] = {
        {"", "in.csv: the file is empty (it holds no line but blank lines and # comments)"},
        {"\n# only a comment\n\n", "in.csv: the file is empty (it holds no line but blank lines and # comments)"},
        {"date,flow_cfs\n", "in.csv: the file holds no line of data after its header"},
        {"datetime flow\n2000-01-01 1\n",
         "in.csv, line 1: the header \"datetime flow\" has one column; a date column and a flow column are needed, "
         "apart by "
         "commas, semicolons or tabs"},
        {"a,b\n1,2\n", "in.csv, line 1: the header \"a,b\" has no date column: name it with --date-column"},
        {"date,b\n1,2\n", "in.csv, line 1: the header \"date,b\" has no flow column: name it with --flow-column"},
        {"date,flow\n2000-01-01,1\n",
         "in.csv, line 1: the flow column \"flow\" does not say its units: give --units cfs, m3/s or l/s"},
        {"# made by hand\ndate,flow_cfs\n2000-01-01,1\n2000-02-30,2\n",
         "in.csv, line 4: the date \"2000-02-30\" cannot be read: the line is \"2000-02-30,2\""},
        {"date,flow_cfs\n2000-01-01,1\nyesterday,2\n",
         "in.csv, line 3: the date \"yesterday\" cannot be read: the line is \"yesterday,2\""},
        {"date,flow_cfs\n,2\n", "in.csv, line 2: the date \"\" cannot be read: the line is \",2\""},
        {"date,flow_cfs\n01/02/2000,1\n03/04/2000,2\n",
         "in.csv, line 2: the date \"01/02/2000\" may be day first (DD/MM/YYYY) or month first (MM/DD/YYYY), and no "
         "date of "
         "the file has a day above 12 to tell: give --date-format DMY or --date-format MDY"},
        {"date,flow_cfs\n13/02/2000,1\n02/14/2000,2\n",
         "in.csv, line 3: the dates are written both day first (line 2, \"13/02/2000\") and month first (line 3, "
         "\"02/14/2000\"): give --date-format DMY or --date-format MDY"},
        {"date,flow_cfs\n2000-01-01,1\n2000-01-02,Rat\n",
         "in.csv, line 3: the flow \"Rat\" is neither a number nor a mark of a day without a flow: the line is "
         "\"2000-01-02,Rat\""},
        {"date,flow_cfs\n1800-01-01,1\n",
         "in.csv: no line of the file is dated within 1891 to 2040, the years kesp reads"},
        {"agency_cd\tsite_no\tdatetime\tv\n5s\t15s\t20d\t14n\nXX\t1\t2000-01-01\t1\nXX\t2\t2000-01-02\t1\n",
         "in.csv, line 4: a second site number, \"2\" after \"1\": the file is to hold the record of one site"},
        {"agency_cd\tsite_no\tdatetime\tv\n5s\t15s\t20d\t14n\nXX\t1-2\t2000-01-01\t1\n",
         "in.csv, line 3: the site number \"1-2\" is not one word of at most 15 letters, digits, points or "
         "underscores, as "
         "kesp reads it: give one with --name"},
    };
    for (const Case& c : cases) {
        try {
            imported(c.input);
            ADD_FAILURE() << c.input;
        } catch (const ImportError& e) {
            // The whole text is compared, so a change of wording in the library has to be made
            // here as well.
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// ---- The command line ----

Arguments parse(std::vector<std::string_view> arguments) { return parseArguments(arguments); }

TEST(ImportArguments, OptionsReadAndChecked) {
    const Arguments a =
        parse({"in.csv", "--units", "m3/s", "--date-format", "DMY", "--delimiter", "semicolon", "--name", "Synthetic.1",
               "--out", "x.txt", "--station-files", "--area", "250", "--area-units", "km2", "--index", "45"});
    EXPECT_EQ(a.request, Request::Import);
    EXPECT_EQ(a.options.input, "in.csv");
    EXPECT_EQ(a.options.out, "x.txt");
    EXPECT_EQ(a.options.settings.unit, FlowUnit::CubicMetresPerSecond);
    EXPECT_EQ(a.options.settings.dateOrder, DateOrder::DayFirst);
    EXPECT_EQ(a.options.settings.delimiter, ';');
    EXPECT_EQ(a.options.settings.site, "Synthetic.1");
    EXPECT_TRUE(a.options.stationFiles);
    // A square mile is about 2.59 square kilometres, so 250 becomes 96.53. The field is padded on
    // the left to the full 8 columns.
    EXPECT_EQ(a.options.areaField, "   96.53");   // 250 km2 in square miles
    EXPECT_EQ(a.options.indexField, "   45.00");  // a point, or kesp reads 0.45
    // The area with as many decimals as fit, at most two.
    const struct {
        const char* area;
        const char* field;
    } areas[] = {{"55.4", "   55.40"},      {"0.005", "    0.01"},     {"12345.678", "12345.68"},
                 {"123456.78", "123456.8"}, {"9999999.4", "9999999."}, {"1e3", " 1000.00"}};
    // Decimals are given up one at a time to stay within 8 columns. 12345.678 just fits with two,
    // 123456.78 would need nine and keeps one, and 9999999.4 keeps none. The point stays even
    // then, as in "9999999.".
    for (const auto& c : areas)
        EXPECT_EQ(parse({"in.csv", "--station-files", "--area", c.area, "--area-units", "sq_mi"}).options.areaField,
                  c.field)
            << c.area;
    // A request for the version or the help is answered whatever else is on the line, so other
    // arguments do not turn it into an error.
    EXPECT_EQ(parse({"--version", "whatever"}).request, Request::Version);
    EXPECT_EQ(parse({"in.csv", "--help"}).request, Request::Help);

    struct Case {
        std::vector<std::string_view> arguments;
        const char* message;
    };
    // The word after an option is taken as its value even if it begins with a minus, so "-5" is
    // refused as a number and not as an unknown option. 12345678 needs nine columns with its
    // point. 0.004 is positive but would be written as 0.00. The index is not shortened as the
    // area is: 123456 is refused, although an area of 123456.78 fits with one decimal.
    const Case cases[] = {
        {{}, "no input file given"},
        {{"a.csv", "b.csv"}, "one input file at most"},
        {{"a.csv", "--bogus"}, "unknown option --bogus"},
        {{"a.csv", "--out"}, "--out needs a value"},
        {{"a.csv", "--units", "mm/d"}, "--units takes cfs, m3/s or l/s, not \"mm/d\""},
        {{"a.csv", "--delimiter", "pipe"}, "--delimiter takes comma, semicolon or tab, not \"pipe\""},
        {{"a.csv", "--date-format", "YMD"}, "--date-format takes ISO, DMY or MDY, not \"YMD\""},
        {{"a.csv", "--name", "two words"},
         "--name takes one word of at most 15 letters, digits, points or underscores, as kesp reads a site number, not "
         "\"two words\""},
        {{"a.csv", "--station-files"}, "--station-files needs the drainage area: --area VALUE --area-units sq_mi|km2"},
        {{"a.csv", "--area", "5", "--station-files"}, "--area and --area-units go together"},
        {{"a.csv", "--area", "5", "--area-units", "km2"}, "--area and --index are for --station-files"},
        {{"a.csv", "--index", "45"}, "--area and --index are for --station-files"},
        {{"a.csv", "--area", "5", "--area-units", "acres", "--station-files"},
         "--area-units takes sq_mi or km2, not \"acres\""},
        {{"a.csv", "--area", "-5", "--area-units", "km2", "--station-files"},
         "--area takes a positive number, not \"-5\""},
        {{"a.csv", "--area", "12345678", "--area-units", "sq_mi", "--station-files"},
         "--area 12345678 does not fit in the 8 columns of station.txt"},
        {{"a.csv", "--area", "0.004", "--area-units", "sq_mi", "--station-files"},
         "--area 0.004 is 0.00 in the 8 columns of station.txt"},
        {{"a.csv", "--area", "nan", "--area-units", "sq_mi", "--station-files"},
         "--area takes a positive number, not \"nan\""},
        {{"a.csv", "--area", "5", "--area-units", "km2", "--station-files", "--index", "123456"},
         "--index 123456 does not fit in the 8 columns of index.txt"},
        {{"a.csv", "--area", "5", "--area-units", "km2", "--station-files", "--index", "0"},
         "--index takes a positive number, not \"0\""},
    };
    for (const Case& c : cases) {
        try {
            parse(c.arguments);
            ADD_FAILURE() << c.message;
        } catch (const UsageError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(ImportArguments, TheOutputPathAndTheStationFilesEdits) {
    ImportOptions options;
    options.input = "/data/flows.csv";
    // Without --out the file goes to the working directory: the directory of the input is dropped
    // and its suffix replaced by .txt. An input without a suffix just gains one.
    EXPECT_EQ(outputPath(options), "flows.txt");
    options.input = "../records/wbdelaw";
    EXPECT_EQ(outputPath(options), "wbdelaw.txt");
    options.out = "out/";
    // A path that ends in a slash names a directory but no file, and no name is made up for it
    // from the input.
    EXPECT_THROW(outputPath(options), ImportError);
    options.out = "out/w.txt";
    const OutputPlace place = outputPlace(outputPath(options));
    EXPECT_EQ(place.directory, "out");
    EXPECT_EQ(place.name, "w.txt");
    // The directory is empty, not ".", when the path has none.
    EXPECT_EQ(outputPlace("w.txt").directory, "");

    // Without --station-files there is nothing to edit, so the result is empty and not an error.
    EXPECT_TRUE(stationFileEdits(options, place).empty());
    options.stationFiles = true;
    options.areaField = "  332.00";
    auto edits = stationFileEdits(options, place);
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_STREQ(edits[0].file, "station.txt");
    EXPECT_EQ(edits[0].field, "  332.00");
    // The addresses are compared, not the texts: the edit has to point at the shared heading
    // constant itself.
    EXPECT_EQ(edits[0].heading, &STATION_TABLE_HEADING);
    // The edit of index.txt is added only once an index field is set; the one of station.txt stays
    // first.
    options.indexField = "   45.00";
    edits = stationFileEdits(options, place);
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_STREQ(edits[1].file, "index.txt");
    EXPECT_EQ(edits[1].heading, &INDEX_TABLE_HEADING);
    // With the station files wanted, the output may not have a name of 13 characters, nor that of
    // one of the two tables about to be edited.
    for (const char* name : {"thirteen_.txt", "station.txt", "index.txt"})
        EXPECT_THROW(stationFileEdits(options, outputPlace(name)), UsageError) << name;

    EXPECT_TRUE(nameWarnings("twelve__.txt").empty());
    // The limit is on the name alone, without its directory: "twelve__.txt" has 12 characters and
    // passes, "thirteen_.txt" has 13. Here the long name brings a warning, whereas
    // stationFileEdits above throws for it.
    EXPECT_EQ(nameWarnings("d/thirteen_.txt").size(), 1u);
}

}  // namespace
}  // namespace kesp
