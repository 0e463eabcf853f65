#include <bit>
#include <charconv>
#include <cmath>
#include <algorithm>
#include <atomic>
#include <thread>
#include <cstring>
#include <limits>
#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"
#include "dialogue/console.h"
#include "text/diagnostic.h"
#include "text/reading.h"
#include "text/spare_block.h"

namespace kesp {
namespace {

// Reads `line` with `layout` into one text of 12 and one real.
std::pair<std::string, float> readNameAndValue(const std::string& line, const char* layout) {
    std::istringstream in(line);
    LineSource source(in, "station.txt");
    std::string name;
    float value = -1.0f;
    Target targets[] = {{name, 12}, {value}};
    readFixedLayout(source, Layout(layout), targets);
    return {name, value};
}

TEST(ParseFixedReal, BlanksImpliedDecimalsAndExponents) {
    const std::tuple<const char*, int, float> cases[] = {
        {"   45.25", 2, 45.25f}, {"      45", 2, 0.45f}, {"  123456", 2, 1234.56f},  {"     4 5", 2, 0.45f},
        {"   45.  ", 2, 45.0f},  {"      45", 0, 45.0f}, {"  123456", 0, 123456.0f}, {"1.5E+01 ", 2, 15.0f},
        {"1.5D+01 ", 2, 15.0f},  {"  1.5+01", 2, 15.0f},  // a sign directly followed by the exponent digits
        {"   15E1 ", 2, 1.5f},                            // implied decimals apply to the mantissa
        {"  -12.5 ", 0, -12.5f}, {"        ", 2, 0.0f},  {"    -   ", 2, 0.0f},      {"    +   ", 0, 0.0f},
        {"    1e-99", 0, 0.0f},  // too small for a float: zero
        {"    4500", 2, 45.0f},
    };
    for (const auto& [field, decimals, expected] : cases) {
        auto value = parseFixedReal(field, decimals);
        ASSERT_TRUE(value.has_value()) << '"' << field << '"';
        EXPECT_EQ(*value, expected) << '"' << field << '"';
    }
    for (const char* bad :
         {"     abc", "  1.2.3 ", "   1e   ", "   1E+  ", "    .   ", "   1e99 ", "  12\t3 ", " 3Q2    "})
        EXPECT_FALSE(parseFixedReal(bad, 2).has_value()) << '"' << bad << '"';
}

TEST(ReadFixedLayout, StationLinesNameAndArea) {
    EXPECT_EQ(readNameAndValue("yahara.txt      73.9", "(A12, F8.0)"),
              std::make_pair(std::string("yahara.txt  "), 73.9f));
    EXPECT_EQ(readNameAndValue("wbdelaw.txt     4500", "(A12, F8.2)"),
              std::make_pair(std::string("wbdelaw.txt "), 45.0f));
    EXPECT_EQ(readNameAndValue("wbdelaw.txt       45", "(A12, F8.2)"),
              std::make_pair(std::string("wbdelaw.txt "), 0.45f));
    // A short line counts as blank-padded; an empty area reads 0; the rest of a long line is ignored.
    EXPECT_EQ(readNameAndValue("short", "(A12, F8.0)"), std::make_pair(std::string("short       "), 0.0f));
    EXPECT_EQ(readNameAndValue("a.txt            250xyz", "(A12, F8.0)"),
              std::make_pair(std::string("a.txt       "), 250.0f));
    EXPECT_THROW(readNameAndValue("a.txt       12 abc", "(A12, F8.0)"), InputError);
}

TEST(ReadFixedLayout, ACommaEndsANumericFieldEarly) {
    std::istringstream in("12,5\n");
    LineSource source(in, "test");
    float a = 0, b = 0;
    Target targets[] = {{a}, {b}};
    readFixedLayout(source, Layout("(F8.0, F8.0)"), targets);
    EXPECT_EQ(a, 12.0f);
    EXPECT_EQ(b, 5.0f);
}

TEST(ReadFixedLayout, AWholeLineIntoATextOfFixedLength) {
    std::istringstream in("\nriver.rdb, and more words\r\nn\n");
    LineSource source(in, "the console");
    std::string text;
    Target targets[] = {{text, 16}};
    const Layout whole("(A)");
    readFixedLayout(source, whole, targets);
    EXPECT_EQ(text, std::string(16, ' '));
    readFixedLayout(source, whole, targets);
    EXPECT_EQ(text, "river.rdb, and m");
    readFixedLayout(source, whole, targets);
    EXPECT_EQ(text, "n" + std::string(15, ' '));
    EXPECT_EQ(readFixedLayout(source, whole, targets, AtEndOfFile::Report), ReadResult::EndOfFile);
    try {
        readFixedLayout(source, whole, targets);
        FAIL() << "no error at the end of the console input";
    } catch (const InputError& e) {
        EXPECT_EQ(e.kind(), InputError::Kind::EndOfFile);
        EXPECT_EQ(e.source(), "the console");
        EXPECT_EQ(e.line(), 4);
    }
}

TEST(LineSource, TakesCrLfAndBareLfAndALastLineWithoutEnd) {
    std::istringstream in("one\r\ntwo\n\r\nfour\rstill four\nlast");
    LineSource source(in, "file");
    std::string_view line;
    std::vector<std::string> lines;
    while (source.nextLine(line)) lines.emplace_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "four\rstill four", "last"}));
    EXPECT_EQ(source.lineNumber(), 5);
}

// One free-form read of `text` into integers that start at -7.
std::vector<std::int32_t> readIntegers(const std::string& text, size_t count) {
    std::istringstream in(text);
    LineSource source(in, "the console");
    std::vector<std::int32_t> values(count, -7);
    std::vector<Target> targets;
    for (auto& v : values) targets.emplace_back(v);
    readFreeForm(source, targets);
    return values;
}

TEST(ReadFreeForm, SeparatorsNullValuesSlashAndRepetition) {
    using V = std::vector<std::int32_t>;
    EXPECT_EQ(readIntegers("1950\n", 1), V{1950});
    EXPECT_EQ(readIntegers("1950,\n", 1), V{1950});
    EXPECT_EQ(readIntegers("\n   \n1950\n", 1), V{1950});  // empty lines supply nothing
    EXPECT_EQ(readIntegers("1950 1960\n", 1), V{1950});    // the second number is lost
    EXPECT_EQ(readIntegers("1 2\n3\n", 3), (V{1, 2, 3}));  // further lines fill the targets
    EXPECT_EQ(readIntegers("1 , 2\t3\n", 3), (V{1, 2, 3}));
    EXPECT_EQ(readIntegers(",5\n", 2), (V{-7, 5}));  // a comma at the start of a line
    EXPECT_EQ(readIntegers("5,,6\n", 3), (V{5, -7, 6}));
    EXPECT_EQ(readIntegers("5, ,6\n", 3), (V{5, -7, 6}));
    EXPECT_EQ(readIntegers("5\n,6\n", 3), (V{5, -7, 6}));
    EXPECT_EQ(readIntegers("5,\n6\n", 2), (V{5, 6}));
    EXPECT_EQ(readIntegers("5/ 6\n", 2), (V{5, -7}));  // a slash ends the statement
    EXPECT_EQ(readIntegers("/\n", 2), (V{-7, -7}));
    EXPECT_EQ(readIntegers("3*7 8\n", 4), (V{7, 7, 7, 8}));
    EXPECT_EQ(readIntegers("2* 9\n", 3), (V{-7, -7, 9}));
    EXPECT_EQ(readIntegers("2*,9\n", 3), (V{-7, -7, 9}));
    EXPECT_EQ(readIntegers("5*1\n", 2), (V{1, 1}));
}

TEST(ReadFreeForm, IntegersFromRealsAreCutTowardZero) {
    using V = std::vector<std::int32_t>;
    EXPECT_EQ(readIntegers("1950.7 -3.9 1.95E3 +12\n", 4), (V{1950, -3, 1950, 12}));
    EXPECT_EQ(readIntegers("-2147483648 2147483647\n", 2), (V{std::numeric_limits<std::int32_t>::min(), 2147483647}));
    EXPECT_EQ(readIntegers("1e10 -1e10\n", 2), (V{2147483647, std::numeric_limits<std::int32_t>::min()}));
    for (const char* bad : {"abc\n", "19x0\n", "2147483648\n", "-2147483649\n", "1.2.3\n", "1e39\n", "0*5\n", "'1'\n"})
        EXPECT_THROW(readIntegers(bad, 1), InputError) << bad;
}

TEST(ParseFreeFormReal, SignDigitsPointAndExponents) {
    // clang-format off
    const std::pair<const char*, float> cases[] = {
        {"45", 45.0f},      {"-45.5", -45.5f},   {"+.5", 0.5f},      {"5.", 5.0f},       {"1.5E+01", 15.0f},
        {"1.5e1", 15.0f},   {"1.5D2", 150.0f},   {"2.5q-1", 0.25f},  {"3.04E+02", 304.0f}, {"0.01", 0.01f},
        {"1e-50", 0.0f},    {"1e-45", std::numeric_limits<float>::denorm_min()},
        {"3.4028235e38", std::numeric_limits<float>::max()},
    };
    // clang-format on
    for (const auto& [text, expected] : cases) {
        auto value = parseFreeFormReal(text);
        ASSERT_TRUE(value.has_value()) << text;
        EXPECT_EQ(*value, expected) << text;
    }
    EXPECT_TRUE(std::signbit(*parseFreeFormReal("-1e-50")));
    for (const char* bad :
         {"Ice", "", "+", ".", "1e", "1e+", "1.5+3", "inf", "nan", "0x10", "1,5", "--1", "1..2", "3.5e38"})
        EXPECT_FALSE(parseFreeFormReal(bad).has_value()) << bad;
}

// The quick number forms against the correctly rounded conversion, on every text
// of up to 9 characters made of 0, 5, 9 and the point: each plain decimal of at
// most 7 digits and 8 characters is taken with the nearest float, every other text
// is left to the general conversion.
TEST(ParsePlainNumbers, TakeExactlyThePlainNumbersWithTheirNearestValue) {
    const char alphabet[] = {'0', '5', '9', '.'};
    std::string text;
    for (int length = 1; length <= 9; ++length) {
        std::vector<int> at(length, 0);
        for (;;) {
            text.clear();
            for (int i : at) text += alphabet[i];
            const auto points = std::count(text.begin(), text.end(), '.');
            const auto digits = static_cast<long>(text.size()) - points;
            const bool plain = points <= 1 && digits >= 1 && digits <= 7 && text.size() <= 8;
            float quick = -1.0f;
            ASSERT_EQ(parsePlainDecimal(text, quick), plain) << text;
            if (plain) {
                float exact = 0.0f;
                std::from_chars(text.data(), text.data() + text.size(), exact);
                ASSERT_EQ(quick, exact) << text;
            }
            std::int32_t whole = -1;
            const bool wholePlain = points == 0 && text.size() <= 9;
            ASSERT_EQ(parsePlainWholeNumber(text, whole), wholePlain) << text;
            if (wholePlain) {
                ASSERT_EQ(whole, std::stol(text)) << text;
            }
            int i = length - 1;
            while (i >= 0 && ++at[i] == 4) at[i--] = 0;
            if (i < 0) break;
        }
    }
    float unused = 0.0f;
    std::int32_t unusedWhole = 0;
    for (const char* other : {"", "+5", "-5", "5e1", "1 5", "12345678.", "9999999999"}) {
        EXPECT_FALSE(parsePlainDecimal(other, unused)) << other;
        EXPECT_FALSE(parsePlainWholeNumber(other, unusedWhole)) << other;
    }
}

// The scan of a number in the reader's block, eight characters at a time, against
// the scan of the same characters one by one: every text of up to 10 characters of
// digits, points and a tab, followed by the rest of a line or by more digits.
TEST(ParsePlainNumbers, TheScanInTheBlockGivesWhatTheScanGives) {
    constexpr std::string_view alphabet = "19.\t";
    long compared = 0;
    for (int length = 0; length <= 10; ++length) {
        std::vector<std::size_t> at(static_cast<std::size_t>(length), 0);
        for (;;) {
            std::string text;
            for (std::size_t i : at) text += alphabet[i];
            for (const std::string_view rest :
                 {"\tA\r\nXX\t00000042\t1991-10-", "5.5.5.5.5.5.5.5.5", "1234567890123456"}) {
                const std::string block = text + std::string(rest);
                float general = -1.0f, quick = -1.0f;
                const char* stop = scanPlainDecimal(block.data(), block.data() + block.size(), general);
                const char* quickStop = scanPlainDecimalInBlock(block.data(), quick);
                ASSERT_EQ(quickStop, stop) << block;
                if (stop != nullptr) {
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(quick), std::bit_cast<std::uint32_t>(general)) << block;
                }
                ++compared;
            }
            std::size_t i = 0;
            while (i < at.size() && ++at[i] == alphabet.size()) at[i++] = 0;
            if (i == at.size()) break;
        }
    }
    EXPECT_GT(compared, 1000000);
}

TEST(ReadFreeForm, TextsQuotedOrNotPaddedOrCut) {
    std::istringstream in("'ab c' \"d\"\"e\" plainvalue,x\n");
    LineSource source(in, "file");
    std::string a, b, c, d;
    Target targets[] = {{a, 6}, {b, 3}, {c, 5}, {d, 2}};
    readFreeForm(source, targets);
    EXPECT_EQ(a, "ab c  ");
    EXPECT_EQ(b, "d\"e");
    EXPECT_EQ(c, "plain");
    EXPECT_EQ(d, "x ");
    EXPECT_TRUE(targets[0].assigned());
}

TEST(ReadFreeForm, EndOfFileTakenByTheCallerOrFatal) {
    std::istringstream empty("");
    LineSource source(empty, "the console");
    std::int32_t year = 0;
    Target targets[] = {{year}};
    EXPECT_EQ(readFreeForm(source, targets, AtEndOfFile::Report), ReadResult::EndOfFile);
    EXPECT_THROW(readFreeForm(source, targets), InputError);

    // A line held in memory is a source of one line.
    LineSource one("1991,10", "river.rdb", 17);
    std::int32_t y = 0, m = 0, d = 0;
    Target date[] = {{y}, {m}, {d}};
    EXPECT_EQ(readFreeForm(one, date, AtEndOfFile::Report), ReadResult::EndOfFile);
    EXPECT_EQ(y, 1991);
    EXPECT_EQ(m, 10);
    EXPECT_FALSE(date[2].assigned());
}

TEST(ReadFreeForm, TheDiagnosticNamesTheSourceTheLineAndTheValue) {
    LineSource line("XX,01423000,2007,01,27,Ice,P", "wbdelaw.txt", 137);
    std::string agency, site;
    std::int32_t y = 0, m = 0, d = 0;
    float flow = 0;
    Target targets[] = {{agency, 5}, {site, 15}, {y}, {m}, {d}, {flow}};
    try {
        readFreeForm(line, targets, AtEndOfFile::Report);
        FAIL() << "Ice read as a number";
    } catch (const InputError& e) {
        EXPECT_EQ(e.kind(), InputError::Kind::InvalidNumber);
        EXPECT_STREQ(e.what(), "wbdelaw.txt, line 137: a value that is not a valid number: \"Ice\"");
    }
}

TEST(ReadFreeForm, AnEmptyTargetListDiscardsOneLine) {
    std::istringstream in("header 1, 2, 3\n42\n");
    LineSource source(in, "station.txt");
    readFreeForm(source, {});
    std::int32_t v = 0;
    Target targets[] = {{v}};
    readFreeForm(source, targets);
    EXPECT_EQ(v, 42);
}

TEST(TextEquals, PadsTheShorterWithBlanksAndIsCaseSensitive) {
    const std::tuple<std::string, std::string, bool> cases[] = {
        {"n" + std::string(79, ' '), "n", true},
        {"n", "n   ", true},
        {"", "    ", true},
        {"N", "n", false},
        {"no", "n", false},
        {" n", "n", false},
        {"y", "n", false},
        {"", "n", false},
        {"abc", "abd", false},
    };
    for (const auto& [a, b, equal] : cases) {
        EXPECT_EQ(textEquals(a, b), equal) << '"' << a << "\" vs \"" << b << '"';
        EXPECT_EQ(textEquals(b, a), equal);
    }
}

// No is n or no in any letter case, blanks around it allowed; every other
// answer is yes, and one that is no yes word either is warned of.
TEST(ReadYesNo, NoIsNOrNoInAnyCaseAndAnythingElseIsYes) {
    struct Case {
        const char* answer;
        bool yes;
        bool warned;
    };
    const Case cases[] = {
        {"n", false, false},    {"N", false, false}, {"no", false, false}, {"NO", false, false}, {" n ", false, false},
        {"  nO", false, false}, {"y", true, false},  {"Yes", true, false}, {"", true, false},    {"   ", true, false},
        {"maybe", true, true},  {"n n", true, true}, {"non", true, true},  {"nein", true, true}, {"yn", true, true},
    };
    for (const Case& c : cases) {
        test::ScriptedConsole console(std::string("first\n") + c.answer + "\n");
        std::string skipped;
        readAnswerLine(console.console, skipped, 80);
        EXPECT_EQ(readYesNo(console.console), c.yes) << '"' << c.answer << '"';
        const std::string shown(trimmedBlanks(c.answer));
        EXPECT_EQ(console.warnings(),
                  c.warned ? "kesp: warning: the console, line 2: \"" + shown + "\" is not y or n: taken as yes\n" : "")
            << c.answer;
    }
}

}  // namespace
}  // namespace kesp

namespace kesp {
namespace {

TEST(LineSource, AFileReadInBlocksGivesTheSameLinesAsTheConsoleReader) {
    // Lines of every length from 0 to 300 and of the lengths around one and two
    // blocks, CR LF and LF mixed, and a last line without its line end. Each source
    // keeps at most `keep` characters of a line and says when it cut one.
    std::vector<std::string> lines;
    for (std::size_t length = 0; length <= 300; ++length)
        lines.emplace_back(length, static_cast<char>('a' + length % 26));
    for (std::size_t length : {65535u, 65536u, 65537u, 65538u, 131071u, 131072u, 131073u, 140000u, 300000u})
        lines.emplace_back(length, 'x');
    lines.push_back("next");
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (std::size_t k = 0; k < lines[i].size(); k += 997) lines[i][k] = static_cast<char>('A' + i % 26);
        text += lines[i] + (i % 3 == 0 ? "\r\n" : "\n");
    }
    lines.push_back("last");
    text += "last";
    for (std::size_t keep : {std::size_t{180}, LineSource::LONGEST_LINE, std::size_t{0}}) {
        std::istringstream a(text), b(text);
        LineSource byLine(a, "x");
        LineSource byBlock = LineSource::ofFile(b, "x");
        for (const std::string& expected : lines) {
            std::string_view lineA, lineB;
            ASSERT_TRUE(byLine.nextLine(lineA, keep));
            ASSERT_TRUE(byBlock.nextLine(lineB, keep));
            const std::string kept = expected.substr(0, keep);
            ASSERT_EQ(std::string(lineA), kept) << "length " << expected.size() << ", kept " << keep;
            ASSERT_EQ(std::string(lineB), kept) << "length " << expected.size() << ", kept " << keep;
            EXPECT_EQ(byLine.lastLineCut(), expected.size() > keep);
            EXPECT_EQ(byBlock.lastLineCut(), expected.size() > keep);
            ASSERT_EQ(byLine.lineNumber(), byBlock.lineNumber());
        }
        std::string_view none;
        EXPECT_FALSE(byLine.nextLine(none, keep));
        EXPECT_FALSE(byBlock.nextLine(none, keep));
        EXPECT_EQ(byBlock.lineNumber(), static_cast<std::int64_t>(lines.size()));
    }
}

// A file's text goes to its watcher as it is read, every character once and in
// order, and readRest reads for the watcher whatever the lines taken left: after a
// few lines, after none, after all, and in a file of more than one block.
TEST(LineSource, AWatcherTakesTheWholeFileOnce) {
    struct Gathered final : TextWatcher {
        std::string text;
        void take(std::string_view piece) override { text += piece; }
    };
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + (i % 5 == 0 ? "\r\n" : "\n");
    text += "last without a line end";
    for (std::string file : {std::string(), std::string("one line\n"), text.substr(0, 3000), text}) {
        for (int taken : {0, 1, 7, 1000000}) {
            std::istringstream in(file);
            LineSource source = LineSource::ofFile(in, "x");
            Gathered gathered;
            source.watch(&gathered);
            std::string_view line;
            for (int i = 0; i < taken && source.nextLine(line);) ++i;
            source.readRest();
            EXPECT_EQ(gathered.text, file) << file.size() << " characters, " << taken << " lines taken";
        }
    }
}

// A read error of the file is an input error naming the file, the line and the
// system's reason; so is one of the console.
// The block kept between the stages of a run: what is given back is taken again,
// one block is kept at most (two given, the first is freed), and threads that
// take and give at once each hold a block of their own.
TEST(SpareBlock, TheBlockGivenBackIsTakenAgain) {
    const char* first = nullptr;
    {
        SpareBlock a = takeSpareBlock();
        first = a.get();
        a[SPARE_BLOCK_SIZE - 1] = 'x';  // the whole block is there
    }
    SpareBlock again = takeSpareBlock();
    EXPECT_EQ(again.get(), first);
    SpareBlock other = takeSpareBlock();
    EXPECT_NE(other.get(), again.get());
    const char* const last = other.get();
    again.reset();  // kept
    other.reset();  // kept instead, and the one kept before freed
    EXPECT_EQ(takeSpareBlock().get(), last);
    std::vector<std::thread> threads;
    std::atomic<int> shared{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&shared] {
            for (int i = 0; i < 2000; ++i) {
                SpareBlock block = takeSpareBlock();
                block[0] = 1;
                block[SPARE_BLOCK_SIZE - 1] = 2;
                if (block[0] != 1) shared = 1;
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(shared.load(), 0);
}

TEST(LineSource, AReadErrorNamesTheFileAndTheReason) {
    std::ifstream file("/proc/self/mem", std::ios::binary);
    if (!file) GTEST_SKIP() << "no /proc/self/mem to read";
    LineSource source = LineSource::ofFile(file, "memory");
    std::string_view line;
    try {
        source.nextLine(line);
        FAIL() << "no error";
    } catch (const InputError& e) {
        EXPECT_EQ(e.kind(), InputError::Kind::CannotRead);
        EXPECT_STREQ(e.what(), "memory, line 1: the file cannot be read: Input/output error");
    }
}

}  // namespace
}  // namespace kesp
