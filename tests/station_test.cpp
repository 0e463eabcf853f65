#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "station/antecedent.h"
#include "station/recession_index.h"
#include "station/station_file.h"
#include "driver/run_settings.h"
#include "expected_texts.h"
#include "test_support.h"

namespace kesp {
namespace {

using test::crlf;
using test::ScriptedConsole;

std::string name16(const std::string& typed) {
    std::string n = typed.substr(0, 16);
    n.resize(16, ' ');
    return n;
}

const std::string kHeader = "h1\nh2\nh3\nh4\nh5\nh6\nh7\nh8\nh9\nFILE NAME   AREA\n";

// The station file's values read into the settings, as the driver does.
void readStation(Console& console, std::istream& in, RunSettings& settings) {
    const StationArea station = readStationFile(console, in, settings.streamflowFileName);
    settings.stationName = station.stationName;
    settings.drainageArea = station.drainageArea;
}

// A table line: the name in columns 1-12, the value field in 13-20.
std::string tableLine(std::string name, const std::string& field) {
    name.resize(12, ' ');
    return name + field + "\n";
}

TEST(ReadStationFile, TheFirstLineWhoseNameMatchesGivesTheArea) {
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
    for (const Case& k : {Case{"river.rdb", 100.0f}, Case{"River.rdb", 12.5f}, Case{"other.txt", 12.5f},
                          Case{"empty.txt", 0.0f}}) {
        RunSettings settings;
        settings.streamflowFileName = name16(k.typed);
        std::istringstream in(file);
        ScriptedConsole c;
        readStation(c.console, in, settings);
        EXPECT_EQ(settings.drainageArea, k.area) << k.typed;
        EXPECT_EQ(settings.stationName, name16(k.typed));
    }
    RunSettings settings;
    settings.streamflowFileName = name16("river.rdb");
    std::istringstream in(file);
    ScriptedConsole c;
    readStation(c.console, in, settings);
    EXPECT_EQ(c.shown(), crlf({" FILE NAME:river.rdb       ", " DRAINAGE AREA:   100.0000    ", "  "}));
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
        ScriptedConsole c;
        try {
            readStation(c.console, in, settings);
            FAIL() << k.typed << " was found";
        } catch (const InputError& e) {
            EXPECT_EQ(e.kind(), InputError::Kind::NotListed);
            EXPECT_EQ(std::string(e.what()), "station.txt, line 17: end of file met while reading: no line after the 10 "
                                             "header lines names the streamflow file \"" +
                                                 name16(k.typed).substr(0, 12) + "\"" + k.hint);
        }
    }
    // A file with fewer than 11 lines.
    RunSettings settings;
    std::istringstream shortFile("one\ntwo\n");
    ScriptedConsole c;
    EXPECT_THROW(readStation(c.console, shortFile, settings), InputError);
    // The area of a line before the matching one is read too.
    std::istringstream badArea(kHeader + tableLine("other.txt", "     abc") + tableLine("river.rdb", "     100"));
    settings.streamflowFileName = name16("river.rdb");
    EXPECT_THROW(readStation(c.console, badArea, settings), InputError);
}

TEST(CheckDrainageArea, WarnsOutsideOneToFiveHundredSquareMiles) {
    const std::string small = crlf({" *** DRAINAGE AREA IS SMALLER THAN RECOMMENDED ***",
                                    " **********  USE RESULTS WITH CAUTION ************", "  "});
    const std::string large = crlf({" *** DRAINAGE AREA IS LARGER THAN RECOMMENDED ***",
                                    " *********  USE RESULTS WITH CAUTION ************", "  "});
    const std::pair<float, std::string> cases[] = {{0.99f, small}, {1.0f, ""},     {500.0f, ""},
                                                   {501.0f, large}, {-3.0f, small}, {0.0f, small}};
    for (const auto& [area, expected] : cases) {
        ScriptedConsole c;
        checkDrainageArea(c.console, area);
        EXPECT_EQ(c.shown(), expected) << area;
    }
}

TEST(DefaultAntecedentRequirement, GrowsWithTheFifthRootOfTheArea) {
    const std::pair<float, int> cases[] = {
        {0.5f, 1},     {1.0f, 2},      {31.0f, 2},     {32.0f, 3},     {100.0f, 3},    {242.9f, 3},
        {243.0f, 4},   {500.0f, 4},    {1023.9f, 4},   {1024.0f, 5},   {3124.0f, 5},   {3125.0f, 6},
        {7775.0f, 6},  {7776.0f, 7},   {16806.0f, 7},  {16807.0f, 8},  {32767.0f, 8},  {32768.0f, 9},
        {59048.0f, 9}, {59049.0f, 10}, {99999.0f, 10}, {1e-30f, 1},
        // The stored exponent lies just above 0.2: the float just below 32 already gives 3.
        {std::nextafter(32.0f, 0.0f), 3},
    };
    for (const auto& [area, expected] : cases) {
        ScriptedConsole c;
        std::int32_t requirement = -1;
        EXPECT_EQ(defaultAntecedentRequirement(c.console, area, requirement), Outcome::Continue) << area;
        EXPECT_EQ(requirement, expected) << area;
        EXPECT_EQ(c.shown(), "");
    }
    // No default for 100,000 square miles or more, and none for an area that is not positive.
    for (float area : {100000.0f, 1e9f, -1.0f, 0.0f}) {
        ScriptedConsole c;
        std::int32_t requirement = -1;
        EXPECT_EQ(defaultAntecedentRequirement(c.console, area, requirement), Outcome::NoRequirement) << area;
        EXPECT_EQ(c.shown(), crlf({" PROBLEMS WITH CALCULATION OF THE REQUIREMENT ",
                                   " OF ANTECEDENT RECESSION. PROGRAM ENDED"}));
    }
}

TEST(ComputeRecessionTimeLimit, TheWholePartOfTheProductInDouble) {
    EXPECT_EQ(computeRecessionTimeLimit(10.0f), 2);
    EXPECT_EQ(computeRecessionTimeLimit(14.0f), 3);  // 3.0016: just above 3
    EXPECT_EQ(computeRecessionTimeLimit(45.0f), 9);  // 9.6479997: just below 9.65
    EXPECT_EQ(computeRecessionTimeLimit(1e30f), 2147483647);
    EXPECT_EQ(static_cast<float>(criticalTime(45.0f)), 9.648f);
}

TEST(ChooseRecessionIndex, FromTheFileOnEveryAnswerButALowerCaseN) {
    const std::string& question = test::kRecessionIndexQuestion;
    RunSettings settings;
    ScriptedConsole typed("n\n45.2\n");
    EXPECT_EQ(chooseRecessionIndex(typed.console, settings.streamflowFileName, settings.recessionIndex), Outcome::Continue);
    EXPECT_EQ(settings.recessionIndex, 45.2f);
    EXPECT_EQ(typed.shown(), question + crlf({" ENTER RECESSION INDEX (DAYS/LOGQ):"}));

    for (const char* answer : {"0\n", "-3\n"}) {
        ScriptedConsole bad(std::string("n\n") + answer);
        EXPECT_EQ(chooseRecessionIndex(bad.console, settings.streamflowFileName, settings.recessionIndex), Outcome::IndexNotPositive);
        EXPECT_EQ(bad.shown(), question + crlf({" ENTER RECESSION INDEX (DAYS/LOGQ):",
                                                " THE RECESSION INDEX MUST BE GREATER THAN ZERO.", " PROGRAM ENDED"}));
    }
    ScriptedConsole letters("n\nforty-five\n");
    EXPECT_THROW(chooseRecessionIndex(letters.console, settings.streamflowFileName, settings.recessionIndex), InputError);
}

TEST(ReadIndexFile, TwoImpliedDecimalsUnlessAPointIsWritten) {
    const std::string file = kHeader + tableLine("a.txt", "    4500") + tableLine("b.txt", "      45") +
                             tableLine("c.txt", "     45.") + tableLine("d.txt", "   -1.00") + tableLine("a.txt", "      10");
    const std::pair<const char*, float> cases[] = {{"a.txt", 45.0f}, {"b.txt", 0.45f}, {"c.txt", 45.0f},
                                                   {"d.txt", -1.0f}};
    for (const auto& [name, expected] : cases) {
        RunSettings settings;
        settings.streamflowFileName = name16(name);
        std::istringstream in(file);
        ScriptedConsole c;
        settings.recessionIndex = readIndexFile(c.console, in, settings.streamflowFileName);
        EXPECT_EQ(settings.recessionIndex, expected) << name;
    }
    RunSettings settings;
    settings.streamflowFileName = name16("a.txt");
    std::istringstream in(file);
    ScriptedConsole c;
    settings.recessionIndex = readIndexFile(c.console, in, settings.streamflowFileName);
    EXPECT_EQ(c.shown(), crlf({" RECESSION INDEX TO BE USED (DAYS/LOG Q) =    45.00000    "}));
}

using test::kRequirementQuestion;
const std::string& kWarningBox = test::kTimeLimitBox;

TEST(ChooseAntecedentRequirement, KeepsTheDefaultOnYes) {
    for (const char* answer : {"y\n", "YES\n", "\n", " y \n"}) {
        RunSettings settings;
        settings.antecedentRequirement = 3;
        settings.recessionTimeLimit = computeRecessionTimeLimit(45.0f);
        ScriptedConsole c(answer);
        chooseAntecedentRequirement(c.console, settings.antecedentRequirement, settings.recessionTimeLimit);
        EXPECT_EQ(settings.antecedentRequirement, 3);
        EXPECT_EQ(settings.recessionTimeLimit, 9);
        EXPECT_EQ(c.shown(), kRequirementQuestion) << answer;
    }
}

TEST(ChooseAntecedentRequirement, AsksForAnIncreaseOfZeroToThreeDays) {
    RunSettings settings;
    settings.antecedentRequirement = 3;
    settings.recessionTimeLimit = 9;
    ScriptedConsole c("n\n4\n-1\n2\n");
    chooseAntecedentRequirement(c.console, settings.antecedentRequirement, settings.recessionTimeLimit);
    EXPECT_EQ(settings.antecedentRequirement, 5);
    const std::string reminder = crlf({" SPECIFY CHANGING THE REQUIREMENT OF ANTECEDENT",
                                       " RECESSION BY 1, 2, OR 3 OR ELSE ENTER 0.      "});
    EXPECT_EQ(c.shown(),
              kRequirementQuestion +
                  crlf({"  ", "  ", " BY DEFAULT, THE REQUIREMENT OF ANTECEDENT RECESSION",
                        " IS THE FOLLOWING, IN DAYS ...............            3", "  ",
                        " NOTE: AN INCREASE IN THIS VARIABLE CAN REDUCE THE ",
                        " INFLUENCE OF ERRORS DUE TO DIRECT SURFACE RUNOFF  ",
                        " BUT MAY ALSO INDUCE OTHER ERRORS BECAUSE THERE WILL",
                        " BE A REDUCTION IN THE NUMBER OF PEAKS THAT ARE     ", " DETECTED. ", "  ",
                        " ENTER THE NUMBER OF DAYS BY WHICH THE        ", " REQUIREMENT OF ANTECEDENT RECESSION IS       ",
                        " TO BE INCREASED, OR SPECIFY ZERO IF YOU      ", " WANT IT TO REMAIN UNCHANGED:                 ",
                        "              (ENTER 1, 2, 3, OR 0)           "}) +
                  reminder + reminder);
}

TEST(ChooseAntecedentRequirement, RaisesATimeLimitBelowTheRequirement) {
    RunSettings settings;
    settings.antecedentRequirement = 3;
    settings.recessionTimeLimit = computeRecessionTimeLimit(10.0f);
    ScriptedConsole c("y\n");
    chooseAntecedentRequirement(c.console, settings.antecedentRequirement, settings.recessionTimeLimit);
    EXPECT_EQ(settings.recessionTimeLimit, 3);
    EXPECT_EQ(c.shown(), kRequirementQuestion + kWarningBox);

    // A time limit equal to the requirement stays, without the box.
    settings.recessionTimeLimit = computeRecessionTimeLimit(14.0f);
    ScriptedConsole equal("y\n");
    chooseAntecedentRequirement(equal.console, settings.antecedentRequirement, settings.recessionTimeLimit);
    EXPECT_EQ(settings.recessionTimeLimit, 3);
    EXPECT_EQ(equal.shown(), kRequirementQuestion);

    ScriptedConsole letters("n\nthree\n");
    EXPECT_THROW(chooseAntecedentRequirement(letters.console, settings.antecedentRequirement, settings.recessionTimeLimit), InputError);
}

}  // namespace
}  // namespace kesp
