#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <random>
#include <optional>
#include <vector>
#include <sstream>
#include <fstream>
#include <cstdio>

#include <gtest/gtest.h>

#include "expected_texts.h"
#include "support/data_line_check.h"
#include "record/completeness.h"
#include "record/daily_flow_grid.h"
#include "record/daily_values.h"
#include "record/day_series.h"
#include "analysis/run_settings.h"
#include "test_support.h"

namespace kesp {
namespace {

using test::crlf;
using test::ScriptedConsole;

// The Gregorian calendar, checked against rules and dates known from outside it.
TEST(Calendar, GregorianYearsAndKnownDayNumbers) {
    static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int leapYears = 0;
    for (int year = 1800; year <= 2400; ++year) {
        const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
        leapYears += year >= FIRST_GRID_YEAR && year <= LAST_GRID_YEAR && leap ? 1 : 0;
        EXPECT_EQ(isLeapYear(year), leap) << year;
        EXPECT_EQ(daysInYear(year), leap ? 366 : 365) << year;
        for (int month = 1; month <= 12; ++month)
            ASSERT_EQ(daysInMonth(year, month), kMonthDays[month - 1] + (month == 2 && leap ? 1 : 0)) << year;
    }
    EXPECT_EQ(leapYears, 37);  // 1900 is the one year of 1891-2040 divisible by 4 that is not
    struct Known {
        CalendarDate date;
        std::int32_t number;
    };
    for (const Known k : {Known{{1891, 1, 1}, -28854}, Known{{1900, 2, 28}, -25509}, Known{{1900, 3, 1}, -25508},
                          Known{{1970, 1, 1}, 0}, Known{{2000, 2, 29}, 11016}, Known{{2040, 12, 31}, 25932}}) {
        EXPECT_EQ(dayNumber(k.date.year, k.date.month, k.date.day), k.number) << k.number;
        const CalendarDate back = dateOfDay(k.number);
        EXPECT_EQ(back.year * 10000 + back.month * 100 + back.day,
                  k.date.year * 10000 + k.date.month * 100 + k.date.day);
    }
}

// Each cell of the grid is its own: the 31 days of every month of years of every
// kind, the days after a month's end among them, written with values of their
// own, each read back as written; the years around them stay without data.
TEST(DailyFlowGrid, EveryCellIsItsOwn) {
    auto grid = std::make_unique<DailyFlowGrid>();
    const auto value = [](int year, int month, int day) { return static_cast<float>(year * 1000 + month * 40 + day); };
    const int years[] = {1891, 1899, 1900, 1904, 1999, 2000, 2039, 2040};
    for (int year : years)
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= 31; ++day) grid->at(year - YEAR_SLOT_OFFSET, month, day) = value(year, month, day);
    for (int year = FIRST_GRID_YEAR; year <= LAST_GRID_YEAR; ++year) {
        const bool written = std::find(std::begin(years), std::end(years), year) != std::end(years);
        const DailyFlowGrid& view = *grid;
        ASSERT_EQ(view.yearWritten(year - YEAR_SLOT_OFFSET), written) << year;
        for (int month = 1; month <= 12; ++month) {
            ASSERT_EQ(DailyFlowGrid::monthLength(year - YEAR_SLOT_OFFSET, month), daysInMonth(year, month));
            for (int day = 1; day <= 31; ++day)
                ASSERT_EQ(view.at(year - YEAR_SLOT_OFFSET, month, day),
                          written ? value(year, month, day) : MISSING_FLOW)
                    << year << "-" << month << "-" << day;
            // The real dates of a month follow one another, and the months too.
            if (written) {
                ASSERT_EQ(view.monthDays(year - YEAR_SLOT_OFFSET, month) + daysInMonth(year, month) - 1,
                          &grid->at(year - YEAR_SLOT_OFFSET, month, daysInMonth(year, month)));
            }
        }
    }
}

TEST(MarkNonexistentDays, MarksOnlyTheDaysThatAreNoDateInTheRecordYears) {
    auto grid = std::make_unique<DailyFlowGrid>();
    for (int slot = 1; slot <= YEAR_SLOTS; ++slot)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= 31; ++d) ASSERT_EQ(grid->at(slot, m, d), MISSING_FLOW);
    grid->at(1992 - YEAR_SLOT_OFFSET, 2, 30) = 5.0f;  // a line dated 30 February is overwritten
    markNonexistentDays(*grid, 1991, 1993);
    for (int year = 1890 + 1; year <= 2040; ++year) {
        int slot = year - YEAR_SLOT_OFFSET;
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= 31; ++d) {
                bool inRecord = year >= 1991 && year <= 1993;
                bool isDate = d <= daysInMonth(year, m);
                EXPECT_EQ(grid->at(slot, m, d), inRecord && !isDate ? NOT_A_DATE : MISSING_FLOW)
                    << year << "-" << m << "-" << d;
            }
    }
    markNonexistentDays(*grid, 1995, 1994);  // a last year before the first marks nothing
    EXPECT_EQ(grid->at(1995 - YEAR_SLOT_OFFSET, 2, 30), MISSING_FLOW);
}

RecordReading readRecord(const std::string& file, DailyFlowGrid& grid) {
    std::istringstream in(file);
    LineSource source(in, "river.rdb");
    return readDailyValues(source, grid);
}

// What a reading found, as one text to compare.
std::string found(const RecordReading& r) {
    return "years " + std::to_string(r.years.first) + "-" + std::to_string(r.years.last) + ", stored " +
           std::to_string(r.storedLines) + ", skipped " + std::to_string(r.skippedLines) + ", ended at " +
           std::to_string(r.endingLine);
}

const std::string kHeading = "# comment\nagency_cd\tsite_no\tdatetime\tflow\tcd\n5s\t15s\t20d\t14n\t10s\n";

// A record read from a file, whose usual lines are taken many at a time from its
// block, against the same record read line by line from a stream: the same grid,
// findings and input error, at the same line.
TEST(ReadDailyValues, AFileReadABlockAtATimeGivesWhatItGivesLineByLine) {
    struct Read {
        std::string found, error;
        RecordReading reading;
        std::unique_ptr<DailyFlowGrid> grid = std::make_unique<DailyFlowGrid>();
    };
    const auto read = [](const std::string& file, bool byBlock) {
        Read r;
        std::istringstream in(file);
        LineSource source = byBlock ? LineSource::ofFile(in, "river.rdb") : LineSource(in, "river.rdb");
        try {
            r.reading = readDailyValues(source, *r.grid);
        } catch (const InputError& e) {
            r.error = e.what();
        }
        r.found = found(r.reading);
        return r;
    };
    // clang-format off
    // Lines of every kind the block reader takes or leaves, many of each, so that
    // they fall on every place of the blocks the file is read in.
    const std::vector<std::string> kinds = {
        "\t123\tA\n", "\t4.5\tA:e\r\n", "\t\tA\n", "\t7\n", "\t7\r\n", "\t-5\n", "\t12 A\n", "\t12/\n",
        "\t1234567\t\n", "\t12345678\n", "\t9\t" + std::string(40, 'x') + "\n", "\t9\t" + std::string(300, 'y') + "\n",
        "\t6\tA\n", "\t0.125\n",
    };
    // clang-format on
    // The years begin before the grid's, and the days run to 31 in every month,
    // with now and then a day that is none (00, 32 to 99).
    std::minstd_rand next(424242);
    std::string file = kHeading;
    int day = 1, month = 1, year = 1886;
    while (file.size() < 300000) {
        const std::string date = std::to_string(year) + (month < 10 ? "-0" : "-") + std::to_string(month) + "-" +
                                 (day < 10 ? "0" : "") + std::to_string(day);
        const std::uint32_t shape = next() % 16;
        if (shape == 0) {
            file += "XX\t0042\t" + date.substr(0, 8) + std::to_string(day) + "\t5\n";  // a day of one digit
        } else if (shape == 1) {
            file += "XX\t00000042\t" + date + "\t2\n";  // another start
        } else if (shape == 2) {
            const char* const none[] = {"00", "32", "39", "99"};
            file += "XX\t0042\t" + date.substr(0, 8) + none[next() % 4] + "\t3\n";
        } else {
            file += "XX\t0042\t" + date + kinds[next() % kinds.size()];
        }
        if (++day > 31) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
    // The record ends at a line that ends after the day's separator; or the read
    // ends at a flow that is no number (a CR within the line is no line end).
    for (const char* last : {"\t\r\n", "\t\n", "\t8\r\r\n", "\t3\r\t\n", "\tIce\n"}) {
        // After a line of the same start, and with more to come.
        std::string whole = file + "XX\t0042\t2040-01-01\t1\nXX\t0042\t2040-01-02" + last;
        for (int d = 10; d <= 28; ++d) whole += "XX\t0042\t2040-01-" + std::to_string(d) + "\t1\n";
        const Read byLine = read(whole, false), byBlock = read(whole, true);
        EXPECT_TRUE(byLine.reading.endingLine > 0 || !byLine.error.empty()) << last;
        EXPECT_EQ(byBlock.found, byLine.found) << last;
        EXPECT_EQ(byBlock.error, byLine.error) << last;
        const DailyFlowGrid& a = *byBlock.grid;
        const DailyFlowGrid& b = *byLine.grid;
        for (int slot = 1; slot <= YEAR_SLOTS; ++slot)
            for (int m = 1; m <= 12; ++m)
                for (int d = 1; d <= 31; ++d)
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(a.at(slot, m, d)),
                              std::bit_cast<std::uint32_t>(b.at(slot, m, d)))
                        << slot + YEAR_SLOT_OFFSET << "-" << m << "-" << d << " " << last;
    }
}

TEST(ReadDailyValues, StoresEachLineInTheCellOfItsDate) {
    auto grid = std::make_unique<DailyFlowGrid>();
    auto r = readRecord(kHeading +
                            "XX\t042\t1991-10-01\t123\tA\n"
                            "XX 042 1991-10-02 45.5 A\n"               // blanks separate as well
                            "XX\t042\t1991-10-03\t\tA\n"               // empty flow: missing
                            "XX\t042\t1991-10-04\t-5\tA\n"             // a minus sign becomes a separator
                            "XX\t042\t1991-10-05\t7\tA\tmore\tcols\n"  // extra columns ignored
                            "XX\t042\t1991-10-06\t1.5E+01\n"
                            "XX\t042\t1991-10-07\t8\n"
                            "XX\t042\t1991-10-07\t9\n"   // the later of two lines counts
                            "XX\t042\t1992-02-30\t4\n",  // overwritten by NOT_A_DATE
                        *grid);
    EXPECT_EQ(r.end(), EndReason::None);
    EXPECT_EQ(found(r), "years 1991-1992, stored 9, skipped 0, ended at 0");
    const int s = 1991 - YEAR_SLOT_OFFSET;
    EXPECT_EQ(grid->at(s, 10, 1), 123.0f);
    EXPECT_EQ(grid->at(s, 10, 2), 45.5f);
    EXPECT_EQ(grid->at(s, 10, 3), MISSING_FLOW);
    EXPECT_EQ(grid->at(s, 10, 4), MISSING_FLOW);
    EXPECT_EQ(grid->at(s, 10, 5), 7.0f);
    EXPECT_EQ(grid->at(s, 10, 6), 15.0f);
    EXPECT_EQ(grid->at(s, 10, 7), 9.0f);
    EXPECT_EQ(grid->at(s + 1, 2, 30), NOT_A_DATE);
    EXPECT_EQ(grid->at(s + 1, 2, 29), MISSING_FLOW);
    EXPECT_EQ(grid->at(s, 2, 29), NOT_A_DATE);
}

TEST(ReadDailyValues, FindsTheHeadingByItsFirstSixCharactersOnly) {
    auto grid = std::make_unique<DailyFlowGrid>();
    // "agenc", "Agency" and " agency" are not the heading; the line after the heading
    // is never data, even when it looks like data.
    auto r =
        readRecord("agenc\nAgency\n agency\nagency_cd_and_more\nXX\t1\t1950-01-01\t1\nXX\t1\t1950-01-02\t2\n", *grid);
    EXPECT_EQ(r.years.first, 1950);
    EXPECT_EQ(grid->at(1950 - YEAR_SLOT_OFFSET, 1, 1), MISSING_FLOW);
    EXPECT_EQ(grid->at(1950 - YEAR_SLOT_OFFSET, 1, 2), 2.0f);

    for (const char* file : {"", "no heading here\n", "# x\nagency\n", "Agency\tsite\n5s\n"}) {
        auto g = std::make_unique<DailyFlowGrid>();
        try {
            readRecord(file, *g);
            FAIL() << "no error for " << file;
        } catch (const InputError& e) {
            EXPECT_EQ(e.kind(), InputError::Kind::NoHeading);
            EXPECT_EQ(e.source(), "river.rdb");
        }
    }
}

TEST(ReadDailyValues, FirstAndLastYearComeFromTheFirstAndLastLine) {
    auto grid = std::make_unique<DailyFlowGrid>();
    auto r = readRecord(kHeading + "XX\t1\t1991-01-01\t1\nXX\t1\t1995-01-01\t1\nXX\t1\t1990-06-01\t3\n", *grid);
    EXPECT_EQ(r.years.first, 1991);
    EXPECT_EQ(r.years.last, 1990);
    EXPECT_EQ(grid->at(1990 - YEAR_SLOT_OFFSET, 6, 1), 3.0f);
    EXPECT_EQ(grid->at(1991 - YEAR_SLOT_OFFSET, 2, 30), MISSING_FLOW);  // nothing is marked
}

TEST(ReadDailyValues, OnlyTheFirst180CharactersOfALineCount) {
    auto grid = std::make_unique<DailyFlowGrid>();
    std::string pad(160, ' ');
    // The flow begins at character 176 and is cut after its fifth character.
    std::string cutLine = "XX\t1" + pad + "\t1950-01-02\t123456789\n";
    ASSERT_GT(cutLine.size(), 180u);
    EXPECT_EQ(readRecord(kHeading + "XX\t1\t1950-01-01\t1\n" + cutLine, *grid).storedLines, 2);
    size_t flowStart = cutLine.find("123456789");
    std::string kept = cutLine.substr(flowStart, 180 - flowStart);
    EXPECT_EQ(grid->at(1950 - YEAR_SLOT_OFFSET, 1, 2), std::stof(kept));
}

TEST(ReadDailyValues, ABlankOrShortLineEndsTheRecord) {
    auto grid = std::make_unique<DailyFlowGrid>();
    // Only blank lines after the record: no warning.
    auto quiet = readRecord(kHeading + "XX\t1\t1950-01-01\t1\n\n  \t \n", *grid);
    EXPECT_EQ(found(quiet), "years 1950-1950, stored 1, skipped 0, ended at 0");
    // A short line with data after it: the rest is ignored, with a warning naming the line.
    auto grid2 = std::make_unique<DailyFlowGrid>();
    auto warned = readRecord(kHeading + "XX\t1\t1950-01-01\t1\nXX\t1\t1950-01\nXX\t1\t1951-01-01\t1\n", *grid2);
    EXPECT_EQ(found(warned), "years 1950-1950, stored 1, skipped 0, ended at 5");
    EXPECT_EQ(grid2->at(1951 - YEAR_SLOT_OFFSET, 1, 1), MISSING_FLOW);
}

// A watcher of the file's reading is given the whole file, also what follows a
// short line that ends the record, which the reading itself leaves unread.
TEST(ReadDailyValues, AWatcherOfTheFileTakesAllOfIt) {
    struct Gathered final : TextWatcher {
        std::string text;
        void take(std::string_view piece) override { text += piece; }
    };
    std::string text = kHeading + "XX\t1\t1950-01-01\t1\nXX\t1\t1950-01\n";
    for (int i = 0; i < 5000; ++i) text += "XX\t1\t1951-01-01\t1\tP\n";  // more than a block after the end
    const std::string path = ::testing::TempDir() + "kesp-watched-record.txt";
    std::ofstream(path, std::ios::binary) << text;
    auto grid = std::make_unique<DailyFlowGrid>();
    Gathered gathered;
    const RecordReading reading = readDailyValuesFile(path, *grid, MissingInput::LeaveAlone, &gathered);
    EXPECT_EQ(reading.storedLines, 1);
    EXPECT_EQ(gathered.text, text);
    std::remove(path.c_str());
}

TEST(ReadDailyValues, LinesWithoutACellAreSkippedAndCounted) {
    auto grid = std::make_unique<DailyFlowGrid>();
    auto r = readRecord(kHeading +
                            "XX\t1\t1890-12-31\t1\n"  // before the grid
                            "XX\t1\t1950-01-01\t2\n"
                            "XX\t1\t1950-13-01\t3\n"
                            "XX\t1\t1950-01-32\t3\n"
                            "XX\t1\t1950-00-10\t3\n"
                            "XX\t1\t1950,,05\t3\n"  // an empty month
                            "XX\t1\t2041-01-01\t4\n",
                        *grid);
    EXPECT_EQ(found(r), "years 1950-1950, stored 1, skipped 6, ended at 0");
    EXPECT_EQ(grid->at(1950 - YEAR_SLOT_OFFSET, 1, 1), 2.0f);

    auto empty = std::make_unique<DailyFlowGrid>();
    auto none = readRecord(kHeading + "XX\t1\t1850-01-01\t2\n", *empty);
    EXPECT_EQ(none.end(), EndReason::NoDailyValues);
    EXPECT_EQ(found(none), "years 0-0, stored 0, skipped 1, ended at 0");
    auto nothing = readRecord(kHeading, *empty);
    EXPECT_EQ(nothing.end(), EndReason::NoDailyValues);
    EXPECT_EQ(found(nothing), "years 0-0, stored 0, skipped 0, ended at 0");
}

TEST(ReadDailyValues, ANumberThatIsNotOneIsFatalWithItsLineNumber) {
    auto grid = std::make_unique<DailyFlowGrid>();
    try {
        readRecord(kHeading + "XX\t1\t1950-01-01\t2\r\nXX\t1\t1950-01-02\tIce\tP\r\n", *grid);
        FAIL() << "Ice read as a flow";
    } catch (const InputError& e) {
        EXPECT_EQ(e.kind(), InputError::Kind::InvalidNumber);
        EXPECT_EQ(e.line(), 5);
        EXPECT_EQ(e.source(), "river.rdb");
    }
    EXPECT_THROW(readRecord(kHeading + "XX\t1\t195O-01-01\t2\n", *grid), InputError);
}

TEST(ReadDailyValues, CrLfAndLfFilesReadAlike) {
    std::string lf = kHeading + "XX\t1\t1950-01-01\t2.5\tA\nXX\t1\t1950-01-02\t\tA\n";
    std::string crlfFile;
    for (char c : lf) {
        if (c == '\n') crlfFile += '\r';
        crlfFile += c;
    }
    auto a = std::make_unique<DailyFlowGrid>();
    auto b = std::make_unique<DailyFlowGrid>();
    auto ra = readRecord(lf, *a);
    auto rb = readRecord(crlfFile, *b);
    EXPECT_EQ(found(ra), found(rb));
    EXPECT_EQ(a->at(60, 1, 1), 2.5f);
    EXPECT_EQ(b->at(60, 1, 1), 2.5f);
    EXPECT_EQ(b->at(60, 1, 2), MISSING_FLOW);
}

// The quick read takes the usual lines and gives what the general read gives;
// every other line is left to the general read.
TEST(ReadPlainDataLine, TakesTheUsualLinesAsTheGeneralReadDoes) {
    const std::pair<const char*, bool> cases[] = {
        {"XX\t00000042\t1991-10-01\t123\tA", true},
        {"XX\t00000042\t1991-10-01\t123", true},
        {"XX\t00000042\t1991-10-01\t0.05\tA:e", true},
        {"XX\t00000042\t1991-10-01\t\tA", true},    // an empty flow: null
        {"XX\t00000042\t1991-10-01\t-5\tA", true},  // the hyphen ends the day: null flow
        {"XX\t00000042\t1991-10-01\t12 A", true},   // a blank after the flow
        {"XX\t00000042\t1991-10-01\t12/", true},
        {"XX\t00000042\t1991-10-01\t1.5E3\tA", true},
        {"XX\t00000042\t1991-10-01\t123456789012\tA", true},  // beyond the plain digits
        {"XX,00000042,1991,10,01,7", true},
        {"AGENCYLONG\tSITENUMBERLONGERTHAN15\t1991-10-01\t7", true},  // cut to 5 and 15
        {"XX\t00000042\t+1991-10-01\t7", true},
        {"XX\t00000042\t1991.5-10-01\t7", true},      // a year with a point is cut
        {"XX\t00000042\t1991-10-01\tIce\tA", false},  // not a number: the general read reports it
        {"XX\t00000042\t1991-10-01\t1.5e-3", false},  // "1.5e" is no number
        {"XX\t00000042\t1991-10-01", false},          // a short line ends the record
        {"XX\t00000042\t1991-10-01\t", false},
        {"XX\t00000042\t1991-10", false},
        {"", false},
        {"XX\t\t1991-10-01\t7", false},           // a null site
        {"XX\t00000042\t1991--01\t7", false},     // a null month
        {" XX\t00000042\t1991-10-01\t7", false},  // a blank before a value
        {"XX \t00000042\t1991-10-01\t7", false},
        {"'US-GS'\t00000042\t1991-10-01\t7", false},  // quotes
        {"US'GS\t00000042\t1991-10-01\t7", false},
        {"XX\t00000042\t1991-10-01\t'7'", false},
        {"XX\t00000042\t1991-10-01\t7'", false},
        {"2*XX\t1991-10-01\t7", false},  // a repetition
        {"XX\t00000042\t1991-10-01\t2*7", false},
        {"XX\t00000042\t1991-10-01\t7*", false},
        {"XX\t03451/500\t1991-10-01\t7", false},  // a slash ends the read
        {"XX\t00000042\t1991-10-01\t/", false},
        {"XX\t00000042\t1991-10-01\t 7", false},
        {"XX\t00000042\t1991-X0-01\t7", false},
        {"XX\t00000042\t1991-10-01\t99999999999999999999999999999999999999999", false},
    };
    for (const auto& [text, quick] : cases) {
        PlainDataLineReader reader;
        PlainDataLine plain;
        const bool taken = reader.read(text, plain);
        EXPECT_EQ(taken, quick) << text;
        if (!taken) continue;
        EXPECT_TRUE(test::agreesWithGeneralRead(plain, text)) << text;
    }
}

// A line read after another gives what it gives read first, whatever the two
// lines share at their start.
TEST(ReadPlainDataLine, TheLineBeforeChangesNothing) {
    // clang-format off
    const char* lines[] = {
        "XX\t00000042\t1991-10-01\t123\tA",
        "XX\t00000042\t1991-10-02\t5",
        "XX\t00000042\t1991-10-0",
        "XX\t00000042\t1991-10-",
        "XX\t00000042\t1991-10-03\t'7'",
        "XX\t00000042\t1991-10-04\t\tA",
        "XX\t00000042\t1991-10-05\tIce",
        "XX\t00000042\t1991-10-1.5\t8",
        "XX\t00000042\t1991-11-01\t9",
        "XX\t00000042\t1991-1-01\t9",
        "XX\t00000042\t1991-10",
        "XX\t0345150\t1991-10-01\t9",
        "XX\t00000042\t1991-10-01",
        "XX\t1\t1950-01-01\t1",
        "XX\t1\t1950-01-02\t2",
        "XX\t00000042\t1991-10-06\t12.5/x",
        "XX\t00000042\t1991-10-07\t1234567\t",
        "XX\t00000042\t1991-10-08\t12345678",
        "XX\t00000042\t1991-10-09\t7 A",
        "XX\t00000042\t1991-10-10,",
        "XX\t00000042\t1991-10-11-.5-",
        "XX\t00000042\t1991-10-12\t1.2.3",
        "XX\t00000042\t1991-10-1\t4",
        "XX\t00000042\t1991-10-123\t4",
        "XX\t00000042\t1991-10-0001\t4",  // numbers of other widths after the same site
        "XX\t00000042\t991-10-01\t4",
        "XX\t00000042\t19910-10-01\t4",
        "XX\t00000042\t1991,12,01\t4",
        "YY\t00000042\t1991-11-01\t9",  // another agency or site of the same length
        "XX\t00000043\t1991-11-01\t9",
        "XX\t00000042\t1991",
    };
    // clang-format on
    std::string longStart = "XX\t" + std::string(70, '3') + "\t1991-10-";
    std::vector<std::string> all(std::begin(lines), std::end(lines));
    all.push_back(longStart + "01\t4");
    all.push_back(longStart + "02\t5");
    for (const std::string& first : all) {
        for (const std::string& second : all) {
            PlainDataLineReader fresh, after;
            PlainDataLine alone, next, ignored;
            const bool takenAlone = fresh.read(second, alone);
            after.read(first, ignored);
            ASSERT_EQ(after.read(second, next), takenAlone) << first << " then " << second;
            if (takenAlone) {
                EXPECT_EQ(test::asRead(next), test::asRead(alone)) << first << " then " << second;
            }
        }
    }
}

// The flow of a line that repeats the start of the line before is read eight
// characters at once: every flow text of up to 7 characters of digits, points and
// what may end a flow, and every longer one of digits and points up to its last
// character, gives what it gives on a line read first.
TEST(ReadPlainDataLine, ReadsEveryShortFlowAfterALineOfTheSameStart) {
    const std::string start = "XX\t00000042\t1991-10-";
    constexpr std::string_view kAny = "07.\t x", kNumber = "07.";
    long lines = 0;
    std::string line;
    // Every text of `length` characters, each but the last from `front`.
    const auto walk = [&](std::size_t length, std::string_view front) {
        std::vector<std::size_t> at(length, 0);
        const auto alphabet = [&](std::size_t i) { return i + 1 == length ? kAny : front; };
        for (;;) {
            line = start + "02\t";
            for (std::size_t i = 0; i < length; ++i) line += alphabet(i)[at[i]];
            PlainDataLineReader fresh, after;
            PlainDataLine alone, next, ignored;
            ASSERT_TRUE(after.read(start + "01\t1", ignored));
            const bool takenAlone = fresh.read(line, alone);
            ASSERT_EQ(after.read(line, next), takenAlone) << line;
            if (takenAlone) {
                ASSERT_EQ(test::asRead(next), test::asRead(alone)) << line;
            }
            ++lines;
            std::size_t i = 0;
            while (i < length && ++at[i] == alphabet(i).size()) at[i++] = 0;
            if (i == length) return;
        }
    };
    for (std::size_t length = 1; length <= 7; ++length) walk(length, kAny);
    for (std::size_t length = 8; length <= 10; ++length) walk(length, kNumber);
    EXPECT_GT(lines, 400000);
}

// A grid whose years first to last are complete, with the dates marked.
std::unique_ptr<DailyFlowGrid> completeGrid(int first, int last, float flow = 10.0f) {
    auto grid = std::make_unique<DailyFlowGrid>();
    for (int y = first; y <= last; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= daysInMonth(y, m); ++d) grid->at(y - YEAR_SLOT_OFFSET, m, d) = flow;
    markNonexistentDays(*grid, first, last);
    return grid;
}

// The marks of every month of the record years: a month is complete when each of
// its dates has a flow (a zero flow is data); 29 February 1900 is no date.
TEST(MarkCompleteness, MarksEveryMonthOfTheRecordYears) {
    auto grid = completeGrid(1899, 1901);
    grid->at(1900 - YEAR_SLOT_OFFSET, 2, 29) = 5.0f;  // a line dated 29 February 1900 is no date
    markNonexistentDays(*grid, 1899, 1901);
    grid->at(1901 - YEAR_SLOT_OFFSET, 12, 31) = MISSING_FLOW;
    grid->at(1901 - YEAR_SLOT_OFFSET, 6, 3) = 0.0f;
    const auto marked = [](const CompletenessMarks& marks, int first, int last) {
        std::string text;
        for (int year = first; year <= last; ++year) {
            for (int month = 1; month <= 12; ++month) {
                const char m = marks.at(year - YEAR_SLOT_OFFSET, month);
                text += m == '\0' ? '-' : m;
            }
            text += ' ';
        }
        return text;
    };
    CompletenessMarks marks;
    markCompleteness(*grid, 1899, 1901, marks);
    EXPECT_EQ(marked(marks, 1898, 1902), "------------ ............ ............ ...........X ------------ ");

    // A year without any line is twelve X; a first year after the last marks nothing.
    auto gap = completeGrid(1991, 1993);
    for (int m = 1; m <= 12; ++m)
        for (int d = 1; d <= daysInMonth(1992, m); ++d) gap->at(1992 - YEAR_SLOT_OFFSET, m, d) = MISSING_FLOW;
    CompletenessMarks marks2;
    markCompleteness(*gap, 1991, 1993, marks2);
    EXPECT_EQ(marked(marks2, 1991, 1993), "............ XXXXXXXXXXXX ............ ");
    CompletenessMarks marks3;
    markCompleteness(*gap, 1993, 1991, marks3);
    EXPECT_EQ(marked(marks3, 1991, 1993), "------------ ------------ ------------ ");
}

// The months marked with each year's dates looked at all at once are those that
// a look at each of the 31 cells of every month gives: on grids of years with and
// without data, days without data here and there, and cells of no date written.
TEST(MarkCompleteness, TheYearsLookedAtAtOnceGiveWhatEachCellGives) {
    std::mt19937 random(77);
    for (int trial = 0; trial < 200; ++trial) {
        auto grid = std::make_unique<DailyFlowGrid>();
        const int first = 1891 + static_cast<int>(random() % 140), last = first + static_cast<int>(random() % 10);
        for (int year = first; year <= std::min(last, LAST_GRID_YEAR); ++year) {
            if (random() % 5 == 0) continue;  // a year without a line
            for (int month = 1; month <= 12; ++month)
                for (int day = 1; day <= daysInMonth(year, month); ++day)
                    grid->at(year - YEAR_SLOT_OFFSET, month, day) = 3.0f;
        }
        markNonexistentDays(*grid, first, std::min(last, LAST_GRID_YEAR));
        for (int n = static_cast<int>(random() % 6); n > 0; --n) {
            const int year = first + static_cast<int>(random() % 11);
            if (!hasYearSlot(year)) continue;
            const float values[] = {MISSING_FLOW, NOT_A_DATE, 0.0f, 7.0f};
            grid->at(year - YEAR_SLOT_OFFSET, 1 + static_cast<int>(random() % 12),
                     1 + static_cast<int>(random() % 31)) = values[random() % 4];
        }
        CompletenessMarks marks;
        markCompleteness(*grid, first - 1, last + 1, marks);
        const DailyFlowGrid& cells = *grid;
        for (int year = first - 1; year <= last + 1; ++year) {
            if (!hasYearSlot(year)) continue;
            for (int month = 1; month <= 12; ++month) {
                bool missing = false;
                for (int day = 1; day <= 31; ++day)
                    missing = missing || cells.at(year - YEAR_SLOT_OFFSET, month, day) == MISSING_FLOW;
                ASSERT_EQ(marks.at(year - YEAR_SLOT_OFFSET, month), missing ? INCOMPLETE_MONTH : COMPLETE_MONTH)
                    << year << "-" << month;
            }
        }
    }
}

struct SeriesRun {
    EndReason end;
    std::int32_t count, expected;
};

SeriesRun build(DailyFlowGrid& grid, int start, int end, DaySeries& series, PeriodGap* gap = nullptr) {
    const SeriesBuild b = buildDaySeries(grid, start, end, series);
    if (gap != nullptr) *gap = b.gap;
    return {b.end, series.count, series.expectedCount};
}

// Every day of the calendar from 1888 to 2040, walked one after another: its
// number is the one after the day before's, and the number gives the day back.
TEST(Calendar, EveryDayHasTheNextNumberAndBack) {
    std::int32_t number = dayNumber(1888, 1, 1);
    for (std::int32_t year = 1888; year <= 2040; ++year) {
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= daysInMonth(year, month); ++day, ++number) {
                ASSERT_EQ(dayNumber(year, month, day), number) << year << "-" << month << "-" << day;
                const DayDate date = dayDateOf(number);
                ASSERT_EQ(date.yearSlot + YEAR_SLOT_OFFSET, year) << number;
                ASSERT_EQ(date.month, month) << number;
                ASSERT_EQ(date.day, day) << number;
            }
        }
    }
}

// The dates of a table's rows, each found from the month of the row before, are
// the dates of the series: day after day from 1888 to 2040, in steps of every
// length up to a year, and going back.
TEST(DayDates, AreTheDatesOfTheSeries) {
    auto series = std::make_unique<DaySeries>();
    series->firstDay = dayNumber(1888, 1, 1);
    const std::int32_t last = dayNumber(2040, 12, 31) - series->firstDay + 1;
    const auto same = [&](DayDates& dates, std::int32_t position) {
        const DayDate walked = dates.of(position), general = series->date(position);
        return walked.yearSlot == general.yearSlot && walked.month == general.month && walked.day == general.day;
    };
    for (std::int32_t step : {1, 2, 13, 27, 28, 29, 31, 32, 59, 366}) {
        DayDates dates(*series);
        for (std::int32_t position = 1; position <= last; position += step)
            ASSERT_TRUE(same(dates, position)) << position << " in steps of " << step;
    }
    DayDates back(*series);
    for (std::int32_t position = last; position >= 1; position -= 17) ASSERT_TRUE(same(back, position)) << position;
    for (std::int32_t position : {500, 400, 401, 432, 460, 1, 40000, 39999, 40000})
        ASSERT_TRUE(same(back, position)) << position;
}

TEST(BuildDaySeries, CopiesTheDaysWithDataInCalendarOrder) {
    auto grid = completeGrid(1951, 1953);
    auto series = std::make_unique<DaySeries>();
    auto r = build(*grid, 1952, 1952, *series);
    // The flows are the grid's cells of the period.
    EXPECT_EQ(&series->flow[1], &grid->at(1952 - YEAR_SLOT_OFFSET, 1, 1));
    EXPECT_EQ(&series->flow[366], &grid->at(1952 - YEAR_SLOT_OFFSET, 12, 31));
    EXPECT_EQ(r.end, EndReason::None);
    EXPECT_EQ(r.expected, 366);
    EXPECT_EQ(series->count, 366);
    EXPECT_EQ(series->date(1).yearSlot, 1952 - YEAR_SLOT_OFFSET);
    EXPECT_EQ(series->date(60).yearSlot, 1952 - YEAR_SLOT_OFFSET);
    EXPECT_EQ(series->date(60).month, 2);
    EXPECT_EQ(series->date(60).day, 29);
    EXPECT_EQ(series->date(366).month, 12);
    EXPECT_EQ(series->date(366).day, 31);
    // Copied, a position above the count keeps what it holds.
    series->copies[367] = MISSING_FLOW;
    buildDaySeriesDayByDay(*grid, 1952, 1952, *series);
    EXPECT_EQ(series->flow, series->copies);
    EXPECT_EQ(series->count, 366);
    EXPECT_EQ(series->copies[367], MISSING_FLOW);

    r = build(*grid, 1953, 1953, *series);
    EXPECT_EQ(series->count, 365);
    // Missing days before the first and after the last day with data are no break.
    r = build(*grid, 1950, 1955, *series);
    EXPECT_EQ(r.end, EndReason::None);
    EXPECT_EQ(series->count, 365 + 366 + 365);
    EXPECT_EQ(series->expectedCount, 365 + 365 + 366 + 365 + 365 + 365);
    // A period ending before it starts is empty.
    r = build(*grid, 1953, 1951, *series);
    EXPECT_EQ(series->count, 0);
    EXPECT_EQ(series->expectedCount, 0);
}

TEST(BuildDaySeries, AMissingDayBetweenDaysWithDataIsABreak) {
    auto grid = completeGrid(1951, 1953);
    grid->at(1951 - YEAR_SLOT_OFFSET, 12, 31) = MISSING_FLOW;  // breaks across the new year
    auto series = std::make_unique<DaySeries>();
    PeriodGap gap;
    auto r = build(*grid, 1951, 1952, *series, &gap);
    EXPECT_EQ(r.end, EndReason::BreakInPeriod);
    EXPECT_EQ(gap.firstMissing, dayNumber(1951, 12, 31));
    EXPECT_EQ(gap.resume, dayNumber(1952, 1, 1));
    // A gap of several days, met after a stretch of data that began late.
    auto late = completeGrid(1960, 1960);
    for (int d = 1; d <= 10; ++d) late->at(1960 - YEAR_SLOT_OFFSET, 1, d) = MISSING_FLOW;
    for (int d = 3; d <= 11; ++d) late->at(1960 - YEAR_SLOT_OFFSET, 2, d) = MISSING_FLOW;
    EXPECT_EQ(build(*late, 1960, 1960, *series, &gap).end, EndReason::BreakInPeriod);
    EXPECT_EQ(gap.firstMissing, dayNumber(1960, 2, 3));
    EXPECT_EQ(gap.resume, dayNumber(1960, 2, 12));
    EXPECT_EQ(build(*grid, 1952, 1953, *series).end, EndReason::None);

    // 1900 is a common year: 1 March follows 28 February without a break.
    auto g1900 = completeGrid(1899, 1901);
    EXPECT_EQ(build(*g1900, 1899, 1901, *series).end, EndReason::None);
    EXPECT_EQ(series->count, 365 * 3);
    EXPECT_EQ(series->expectedCount, 365 * 3);
}

TEST(BuildDaySeries, APeriodOfMoreThan44000DaysWithDataEndsTheRun) {
    auto grid = completeGrid(1891, 2040);
    auto series = std::make_unique<DaySeries>();
    auto r = build(*grid, 1891, 2040, *series);
    EXPECT_EQ(r.end, EndReason::TooManyDays);
    EXPECT_EQ(r.count, DAY_SERIES_CAPACITY);
    // 120 years fit.
    EXPECT_EQ(build(*grid, 1901, 2020, *series).end, EndReason::None);
    EXPECT_EQ(series->count, 120 * 365 + 30);
}

// The grid's cells taken where they are give what the cells copied one by one
// give: on grids of complete and broken months, days without data, cells of no
// date written in years beyond the marked ones, dates marked as none, flows at or
// below the marks and not numbers, and periods that end at the capacity of the series.
TEST(BuildDaySeries, TheCellsTakenWhereTheyAreGiveWhatTheCellsGiveOneByOne) {
    std::uint32_t state = 424242;
    const auto next = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    auto whole = std::make_unique<DaySeries>();
    auto plain = std::make_unique<DaySeries>();
    int ends[8] = {};
    int inPlace = 0;  // runs whose flows are the grid's cells
    for (int trial = 0; trial < 400; ++trial) {
        const bool full = trial % 4 == 0;  // long stretches of data, the capacity within reach
        const int first = 1891 + static_cast<int>(next() % (full ? 20 : 60));
        const int last = full ? 2040 - static_cast<int>(next() % 20) : first + static_cast<int>(next() % 90);
        auto grid = full ? completeGrid(first, std::min(last, 2040)) : std::make_unique<DailyFlowGrid>();
        for (int n = static_cast<int>(next() % (full ? 4 : 3000)); n > 0; --n) {
            const int year = first - 5 + static_cast<int>(next() % 100), month = 1 + static_cast<int>(next() % 12);
            if (!hasYearSlot(year)) continue;
            float& cell = grid->at(year - YEAR_SLOT_OFFSET, month, 1 + static_cast<int>(next() % 31));
            switch (next() % 8) {
                case 0: cell = MISSING_FLOW; break;
                case 1: cell = std::numeric_limits<float>::quiet_NaN(); break;
                case 2: cell = -5000.0f; break;
                case 3: cell = 0.0f; break;
                case 4: cell = next() % 4 == 0 ? NOT_A_DATE : 2.5f; break;  // now and then a date marked as none
                default: cell = static_cast<float>(next() % 1000) / 8.0f;
            }
        }
        if (!full) {
            // Whole months of data in some years, the others as written.
            for (int n = static_cast<int>(next() % 400); n > 0; --n) {
                const int year = first + static_cast<int>(next() % 80), month = 1 + static_cast<int>(next() % 12);
                if (!hasYearSlot(year)) continue;
                for (int day = 1; day <= 31; ++day) grid->at(year - YEAR_SLOT_OFFSET, month, day) = 1.0f + day;
            }
        }
        markNonexistentDays(*grid, first + static_cast<int>(next() % 10), std::min(last, 2040));
        const int start = first - 3 + static_cast<int>(next() % 10);
        const int end = std::min(2040, start + static_cast<int>(full ? 118 + next() % 30 : next() % 130));
        if (!hasYearSlot(start)) continue;
        const SeriesBuild a = buildDaySeries(*grid, start, end, *whole);
        const SeriesBuild b = buildDaySeriesDayByDay(*grid, start, end, *plain);
        ++ends[static_cast<int>(b.end) % 8];
        ASSERT_EQ(a.end, b.end) << start << "-" << end;
        ASSERT_EQ(a.gap.firstMissing, b.gap.firstMissing);
        ASSERT_EQ(a.gap.resume, b.gap.resume);
        ASSERT_EQ(whole->count, plain->count);
        ASSERT_EQ(whole->expectedCount, plain->expectedCount);
        if (whole->count > 0) {
            ASSERT_EQ(whole->firstDay, plain->firstDay);
        }
        ASSERT_EQ(std::memcmp(whole->flow + 1, plain->flow + 1, sizeof(float) * static_cast<std::size_t>(whole->count)),
                  0)
            << start << "-" << end;
        if (whole->flow != whole->copies) ++inPlace;
    }
    EXPECT_GT(inPlace, 100);
    // Runs of each end: a whole series, a break, too many days.
    EXPECT_GT(ends[static_cast<int>(EndReason::None) % 8], 20);
    EXPECT_GT(ends[static_cast<int>(EndReason::BreakInPeriod) % 8], 20);
    EXPECT_GT(ends[static_cast<int>(EndReason::TooManyDays) % 8], 5);
}

TEST(PeriodInGrid, BothYearsWithin1891To2040OrAnEmptyPeriod) {
    const std::tuple<int, int, bool> cases[] = {{1891, 2040, true},  {1951, 1960, true}, {1890, 1900, false},
                                                {2000, 2041, false}, {3000, 1000, true}, {1891, 1891, true},
                                                {2040, 2040, true},  {-5, 1950, false},  {1950, 1890, true}};
    for (const auto& [start, end, inGrid] : cases) EXPECT_EQ(periodInGrid(start, end), inGrid) << start << "-" << end;
}

TEST(ReplaceZeros, EveryZeroFlowAndOnlyThose) {
    auto series = std::make_unique<DaySeries>();
    series->count = 4;
    const float flows[] = {0.0f, 0.5f, -0.0f, 1e-30f};
    std::copy(std::begin(flows), std::end(flows), series->flow + 1);
    series->flow[5] = 0.0f;  // beyond the count
    EXPECT_TRUE(holdsZeroFlows(*series));
    replaceZeros(*series, 0.25f);
    EXPECT_FALSE(holdsZeroFlows(*series));
    const float after[] = {0.25f, 0.5f, 0.25f, 1e-30f, 0.0f};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(series->flow[i + 1], after[i]) << i;
    for (float f : {0.0f, -0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) EXPECT_FALSE(isUsableZeroFlow(f));
    EXPECT_TRUE(isUsableZeroFlow(std::numeric_limits<float>::denorm_min()));
}

}  // namespace
}  // namespace kesp
