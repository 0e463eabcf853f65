/*
 * Checks how a drainage area and a recession index are looked up in fixed-column tables, and how
 * the day counts derived from them are rounded and bounded. The table tests build their text in
 * memory from a ten-line header plus padded lines, put the wanted name into a fresh RunSettings,
 * and compare what the readers return or the InputError they throw. The remaining tests call the
 * numeric rules directly, with inputs on both sides of each threshold. Expected values are
 * compared exactly, so a change in rounding or in float precision shows up as a failure.
 */
#include <cmath>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "station/antecedent.h"
#include "station/recession_index.h"
#include "station/station_file.h"
#include "text/input_error.h"
#include "analysis/run_settings.h"

namespace kesp {
namespace {

// Gives the name the fixed width of 16 that the tests store in the settings: longer text is cut,
// shorter text is padded with blanks, so "river.rdb" gets seven.
std::string name16(const std::string& typed) {
    std::string n = typed.substr(0, 16);
    n.resize(16, ' ');
    return n;
}

const std::string kHeader = "h1\nh2\nh3\nh4\nh5\nh6\nh7\nh8\nh9\nFILE NAME   AREA\n";

// The station file's values read into the settings, as the dialogue does.
void readStation(std::istream& in, RunSettings& settings) {
    // The streamflow file name must be in the settings before this call, as it is the search key.
    // If the read throws, neither field below is assigned.
    const StationArea station = readStationFile(in, settings.streamflowFileName, "station.txt");
    settings.stationName = station.stationName;
    settings.drainageArea = station.drainageArea;
}

// A table line: the name in columns 1-12, the value field in 13-20.
std::string tableLine(std::string name, const std::string& field) {
    // This also cuts: "river.rdb.txt" has 13 characters and is stored as "river.rdb.tx". The field
    // is appended unchecked, so callers pass all eight columns themselves.
    name.resize(12, ' ');
    return name + field + "\n";
}

TEST(ReadStationFile, TheFirstLineWhoseNameMatchesGivesTheArea) {
    // river.rdb stands here twice, with 100 and then 7, and the expected 100 shows that the first
    // one wins. River.rdb has its own area, so letter case counts in a match.
    const std::string file = kHeader +
                             tableLine("river.rdb", "     100") +  // an area without a point is a whole number
                             tableLine("River.rdb", "    12.5") +
                             tableLine("other.txt", "1 2 . 5 ") +  // blanks inside the field are ignored
                             "empty.txt\n" +                       // an empty area reads 0
                             tableLine("river.rdb", "      7.");
    struct Case {
        const char* typed;
        float area;
    };
    for (const Case& k :
         {Case{"river.rdb", 100.0f}, Case{"River.rdb", 12.5f}, Case{"other.txt", 12.5f}, Case{"empty.txt", 0.0f}}) {
        RunSettings settings;
        settings.streamflowFileName = name16(k.typed);
        std::istringstream in(file);
        readStation(in, settings);
        EXPECT_EQ(settings.drainageArea, k.area) << k.typed;
        // The station name comes back 16 wide, although the name columns of the table hold only
        // 12.
        EXPECT_EQ(settings.stationName, name16(k.typed));
    }
}

TEST(ReadStationFile, NamesThatCannotMatchEndTheRunWithAHelpfulDiagnostic) {
    // A matching line among the 10 header lines is never found.
    const std::string file = tableLine("river.rdb", "     100") + kHeader.substr(kHeader.find('\n') + 1) +
                             tableLine("RIVER.RDB", "     100") + tableLine("river.rdb.txt", "     100") +
                             tableLine("riverXrdb", "     100") + tableLine("  lake.txt", "      50") +
                             tableLine("  Pond.txt", "      50") + tableLine("creek.txt", "      50");
    struct Case {
        const char* typed;
        const char* hint;  // what the diagnostic adds about a line that nearly matches
    };
    const Case cases[] = {
        {"river.rdb", "; line 11 would match if letter case were ignored: \"RIVER.RDB        100\""},
        {"river.rdb.txt", " (the name typed is longer than the 12 columns of a line, so it can never match)"},
        {"lake.txt", "; line 14 would match if its leading blanks were ignored: \"  lake.txt        50\""},
        {"pond.txt", "; line 15 would match if letter case and leading blanks were ignored: \"  Pond.txt        50\""},
        {"Creek", ""},  // a name that only begins the line's name is no near match
        {"missing", ""},
    };
    for (const Case& k : cases) {
        RunSettings settings;
        settings.streamflowFileName = name16(k.typed);
        std::istringstream in(file);
        try {
            readStation(in, settings);
            // FAIL returns from the test at once, so the remaining cases are not run after a name
            // is unexpectedly found.
            FAIL() << k.typed << " was found";
        } catch (const InputError& e) {
            EXPECT_EQ(e.kind(), InputError::Kind::NotListed);
            // The whole text is compared, not just the kind. The name is quoted as its first 12
            // columns: "river.rdb.txt" appears as "river.rdb.tx", while "Creek" keeps seven
            // trailing blanks.
            EXPECT_EQ(std::string(e.what()),
                      "station.txt, line 17: end of file met while reading: no line after the 10 "
                      "header lines names the streamflow file \"" +
                          name16(k.typed).substr(0, 12) + "\"" + k.hint);
        }
    }
    // A file with fewer than 11 lines.
    RunSettings settings;
    std::istringstream shortFile("one\ntwo\n");
    EXPECT_THROW(readStation(shortFile, settings), InputError);
    // The area of a line before the matching one is read too.
    std::istringstream badArea(kHeader + tableLine("other.txt", "     abc") + tableLine("river.rdb", "     100"));
    // The name asked for is on the second entry, so the exception can only come from the
    // unreadable "abc" on the entry before it.
    settings.streamflowFileName = name16("river.rdb");
    EXPECT_THROW(readStation(badArea, settings), InputError);
}

// Both ends belong to the recommended range: 1 and 500 are inside, and the very next float above
// 500 is already Larger. Zero and negative areas count as Smaller instead of being rejected.
TEST(DrainageAreaRange, RecommendedFromOneToFiveHundredSquareMiles) {
    const std::pair<float, AreaRange> cases[] = {{0.99f, AreaRange::Smaller},
                                                 {1.0f, AreaRange::Recommended},
                                                 {500.0f, AreaRange::Recommended},
                                                 {501.0f, AreaRange::Larger},
                                                 {-3.0f, AreaRange::Smaller},
                                                 {0.0f, AreaRange::Smaller},
                                                 {std::nextafter(500.0f, 501.0f), AreaRange::Larger}};
    for (const auto& [area, range] : cases) EXPECT_EQ(drainageAreaRange(area), range) << area;
}

// The expected values are the whole part of the root plus one: 243 has the root 3 and gives 4,
// while 242.9 stays just below and gives 3. Areas under 1 have the whole part 0 and give 1.
TEST(DefaultAntecedentRequirement, GrowsWithTheFifthRootOfTheArea) {
    // clang-format off
    const std::pair<float, int> cases[] = {
        {0.5f, 1},     {1.0f, 2},      {31.0f, 2},     {32.0f, 3},     {100.0f, 3},    {242.9f, 3},
        {243.0f, 4},   {500.0f, 4},    {1023.9f, 4},   {1024.0f, 5},   {3124.0f, 5},   {3125.0f, 6},
        {7775.0f, 6},  {7776.0f, 7},   {16806.0f, 7},  {16807.0f, 8},  {32767.0f, 8},  {32768.0f, 9},
        {59048.0f, 9}, {59049.0f, 10}, {99999.0f, 10}, {1e-30f, 1},
        // The stored exponent lies just above 0.2: the float just below 32 already gives 3.
        {std::nextafter(32.0f, 0.0f), 3},
    };
    // clang-format on
    for (const auto& [area, expected] : cases) EXPECT_EQ(defaultAntecedentRequirement(area), expected) << area;
    // No default for 100,000 square miles or more, and none for an area that is not positive.
    for (float area : {100000.0f, 1e9f, -1.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(defaultAntecedentRequirement(area), std::nullopt) << area;
}

TEST(RecessionTimeLimit, TheWholePartOfTheProductInDoubleRaisedToTheRequirement) {
    struct Case {
        float index;
        std::int32_t requirement, days;
        bool raised;
    };
    // With index 45 the product 9.648 is cut to 9 days; a requirement of 10 lifts that to 10 and
    // sets raised. A requirement equal to the whole part, as for index 14, leaves raised false. A
    // product too large for 32 bits stops at 2147483647.
    const Case cases[] = {
        {10.0f, 1, 2, false},  {10.0f, 2, 2, false},
        {10.0f, 3, 3, true},   {14.0f, 3, 3, false},  // 3.0016: just above 3
        {45.0f, 3, 9, false},                         // 9.6479997: just below 9.65
        {45.0f, 10, 10, true}, {1e30f, 3, 2147483647, false},
    };
    for (const Case& c : cases) {
        const TimeLimit limit = recessionTimeLimit(c.index, c.requirement);
        EXPECT_EQ(limit.days, c.days) << c.index << " " << c.requirement;
        EXPECT_EQ(limit.raised, c.raised) << c.index << " " << c.requirement;
    }
    // Narrowed to float first, because 9.648 has no exact binary form and the double would keep
    // digits that the float literal lacks.
    EXPECT_EQ(static_cast<float>(criticalTime(45.0f)), 9.648f);
}

TEST(ReadIndexFile, TwoImpliedDecimalsUnlessAPointIsWritten) {
    // "4500" and "45." both mean 45, but "45" means 0.45. The second a.txt would read as 0.10, so
    // the expected 45 also shows that the first match wins here.
    const std::string file = kHeader + tableLine("a.txt", "    4500") + tableLine("b.txt", "      45") +
                             tableLine("c.txt", "     45.") + tableLine("d.txt", "   -1.00") +
                             tableLine("a.txt", "      10");
    const std::pair<const char*, float> cases[] = {
        {"a.txt", 45.0f}, {"b.txt", 0.45f}, {"c.txt", 45.0f}, {"d.txt", -1.0f}};
    for (const auto& [name, expected] : cases) {
        RunSettings settings;
        settings.streamflowFileName = name16(name);
        // A new stream for each name, since the previous search has already consumed part of its
        // own.
        std::istringstream in(file);
        settings.recessionIndex = readIndexFile(in, settings.streamflowFileName, "index.txt").recessionIndex;
        EXPECT_EQ(settings.recessionIndex, expected) << name;
    }
}

}  // namespace
}  // namespace kesp
