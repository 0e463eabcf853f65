// The dialogue of kesp on small records written for each case: the console texts
// that each stage's results give, and the questions with the answers they take.
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "dialogue/console.h"
#include "dialogue/dialogue.h"
#include "expected_texts.h"
#include "support/daily_record.h"
#include "test_support.h"
#include "text/input_error.h"

namespace kesp {
namespace {

namespace fs = std::filesystem;
using test::crlf;
using Files = std::map<std::string, std::string>;

// Checks the dialogue stage by stage by running it inside the test program and comparing the texts
// exactly, spaces and CR LF included. Each test starts from plainFiles(), replaces the input file
// it is about, and passes the files to talk() with a string holding one answer per line. talk()
// runs the stages in a directory of its own and returns what was shown, warned, returned or
// thrown, together with the run's state. shown() then cuts the console text down to the lines of
// one question, so that a test doesn't depend on what the other stages write.
std::string record(int firstYear, int days, const std::function<double(int)>& flow) {
    return test::dailyRecord(firstYear, days, flow);
}

// Flow on day d, counted from 0: it jumps to 105 on days 0, 30, 60 and so on and falls towards 5
// in between, to about 27.6 on day 29. These regular jumps with long falls between them give the
// analysis peaks and recessions to find.
double sawtooth(int d) { return 5.0 + 100.0 * std::pow(0.95, d % 30); }

// Serves for station.txt and index.txt alike: nine heading lines, a line of column titles, then
// one row for river.txt. The field begins after twelve characters, so callers pad it with leading
// blanks to place the number within its column.
std::string table(const std::string& field) {
    return "h1\nh2\nh3\nh4\nh5\nh6\nh7\nh8\nh9\nFILE NAME   VALUE\nriver.txt   " + field + "\n";
}

// A year of the sawtooth, an area of 50 square miles and an index of 40.
Files plainFiles() {
    return {{"river.txt", record(1990, 365, sawtooth)},
            {"station.txt", table("    50.0")},
            {"index.txt", table("   40.00")}};
}

// What one run leaves behind. The reason is what runStages returned and is empty when the run went
// through; error and hint are filled from an InputError. The state is kept so that tests can look
// at the series and settings after the run.
struct Talk {
    std::string console, warnings, reason, error, hint;
    std::unique_ptr<RunState> state;
};

// Runs the stages once on the given files. The answers must cover each question the run reaches,
// for a question asked after the last answer ends in an end-of-file error; answers left over do no
// harm.
Talk talk(const Files& files, const std::string& answers) {
    // mkdtemp replaces the six X characters in place, so the template has to be a writable string,
    // and the path is taken from it only afterwards.
    std::string pattern = (fs::temp_directory_path() / "kesp-dialogue-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary directory");
    const fs::path dir = pattern;
    // The stream is a temporary, so the file is closed at the end of this statement and complete
    // before the run reads it. Binary mode keeps the bytes as the test wrote them.
    for (const auto& [name, content] : files) std::ofstream(dir / name, std::ios::binary) << content;
    Talk t;
    t.state = newRunState();
    test::ScriptedConsole c(answers);
    ConsoleAnswers typed(c.console);
    ResultFiles results(dir.string());
    // An input error is caught here and not left to the test framework, so that the console text
    // written before it is still collected below. When it is thrown, reason stays empty, so tests
    // of bad input look at error instead.
    try {
        t.reason =
            runStages(c.output, c.warned, typed, results, *t.state, {dir.string(), MissingInput::LeaveAlone, {}});
    } catch (const InputError& e) {
        t.error = e.message();
        t.hint = e.hint();
    }
    t.console = c.shown();
    t.warnings = c.warnings();
    // The error code form of remove_all doesn't throw, so trouble while clearing up can't hide the
    // result of the run.
    std::error_code ec;
    fs::remove_all(dir, ec);
    return t;
}

// What the console shows from the first line that begins with `from` on, up to
// (not including) the first line after it that begins with `to`; to the end when
// `to` is empty.
std::string shown(const std::string& console, const std::string& from, const std::string& to = "") {
    // Searching for the line end and one blank before the text makes sure that it begins a line.
    // The 2 added steps over CR LF, so the result starts with the blank. The very first console
    // line can't be found this way, as no line end precedes it.
    const std::size_t start =
        console.find("\r\n " + from) == std::string::npos ? std::string::npos : console.find("\r\n " + from) + 2;
    // A text that can't match an expected one, so the failed comparison itself names the missing
    // line.
    if (start == std::string::npos) return "(no line " + from + ")";
    if (to.empty()) return console.substr(start);
    // The 2 added keeps the line end of the last line shown. In "\r\n A\r\n B\r\n", from "A" to
    // "B", start is 2 and end is 4, so four characters are taken: " A\r\n". When the closing line
    // isn't found, the text runs to the end, as it does in a run that stops early.
    const std::size_t end = console.find("\r\n " + to, start);
    return console.substr(start, end == std::string::npos ? std::string::npos : end + 2 - start);
}

const std::string kAnswersToTheIndex = "river.txt\n1990\n1990\n";

TEST(Dialogue, TheRecordItsFindingsAndItsTable) {
    Files files = plainFiles();
    std::string text = record(1990, 365, sawtooth);
    // A date before 1891, put in front of the first data line, is to be skipped and counted
    // without becoming the record's first year.
    text.insert(text.find("XX\t77700001\t1990-01-01"), "XX\t77700001\t1850-01-01\t3\n");
    text += "XX\t77700001\t1991-01\nXX\t77700001\t1991-01-02\t4\tA\n";  // a short line, then data
    files["river.txt"] = text;
    const Talk t = talk(files, "river.txt\n");
    EXPECT_EQ(t.console, test::kNamePrompt +
                             crlf({" READING FILE NAMED river.txt       ",
                                   " THE RECORD ENDS AT A BLANK OR SHORT LINE, FILE LINE         370",
                                   " LATER LINES OF THE FILE ARE IGNORED.",
                                   " DATA LINES SKIPPED, DATE INVALID OR OUTSIDE 1891-2040 =            1",
                                   " FIRST YEAR IN RECORD =         1990", "  LAST YEAR IN RECORD =         1990",
                                   "                  MONTH  ", "  YEAR   J F M A M J J A S O N D",
                                   "  1990   . . . . . . . . . . . .", "  ",
                                   "  COMPLETE RECORD = .      INCOMPLETE = X  ", "  ", " START IN WHICH YEAR? "}));
    EXPECT_EQ(t.error, "the console, line 2: end of file met while reading");

    // A word where a flow is gets a hint; one in the date is only an error.
    files["river.txt"] = record(1990, 365, sawtooth) + "XX\t77700001\t1991-01-01\tIce\tA\n";
    const Talk ice = talk(files, "river.txt\n");
    EXPECT_TRUE(ice.error.ends_with("/river.txt, line 369: a value that is not a valid number: \"Ice\"")) << ice.error;
    EXPECT_EQ(ice.hint,
              "the record holds the word \"Ice\" where a flow is: kesp-import river.txt writes a copy of it "
              "in which such days are days without data");
    files["river.txt"] = record(1990, 365, sawtooth) + "XX\t77700001\t199l-01-01\t4\tA\n";
    const Talk date = talk(files, "river.txt\n");
    EXPECT_TRUE(date.error.ends_with("/river.txt, line 369: a value that is not a valid number: \"199l\""))
        << date.error;
    EXPECT_EQ(date.hint, "");

    // With no days the record has its leading lines and nothing else. That is a run without
    // results, with a reason, and not an input error.
    files["river.txt"] = record(1990, 0, sawtooth);
    const Talk none = talk(files, "river.txt\n");
    EXPECT_TRUE(none.console.ends_with(
        crlf({" READING FILE NAMED river.txt       ", " THE FILE HOLDS NO DAILY VALUES.  PROGRAM TERMINATION."})));
    EXPECT_EQ(none.reason,
              "river.txt holds no daily values: no data line after its \"agency\" line has a date within "
              "1891 to 2040");
}

// The period and its series: the prompts, a period outside the grid, a break, too
// many days, and the day counts.
TEST(Dialogue, ThePeriodAndItsDays) {
    struct Case {
        const char* what;
        std::string record;
        const char* years;
        std::string shown;  // from "START IN WHICH YEAR?" to the station file's line
    };
    const std::string prompts = crlf({" START IN WHICH YEAR? ", " END IN WHICH YEAR? "});
    // In the first case the blank line is passed over and the 1995 behind 1990 is ignored: the
    // count of 365 days shows that the last year was taken as 1990. From 1989 on, 365 + 365 = 730
    // days are due but 365 have data. The long record has 44100 days, just over the limit of
    // 44000.
    const Case cases[] = {
        {"a year", record(1990, 365, sawtooth), "1990\n\n1990 1995\n",
         prompts + crlf({" NUMBER OF DAYS (WITH DATA) COUNTED =                     365",
                         " NUMBER OF DAYS THAT SHOULD BE IN THIS INTERVAL =         365", "  "})},
        {"past the record", record(1990, 365, sawtooth), "1989\n1990\n",
         prompts + crlf({" NUMBER OF DAYS (WITH DATA) COUNTED =                     365",
                         " NUMBER OF DAYS THAT SHOULD BE IN THIS INTERVAL =         730", "  "})},
        {"before 1891", record(1990, 365, sawtooth), "1890\n1990\n",
         prompts + crlf({" THE PERIOD OF INTEREST MUST LIE WITHIN 1891 TO 2040.", " PROGRAM TERMINATION."})},
        {"a break", record(1990, 365, [](int d) { return d == 40 ? -1.0 : sawtooth(d); }), "1990\n1990\n",
         prompts + test::kBreakBox},
        {"too many days", record(1891, 44100, sawtooth), "1891\n2040\n",
         prompts + crlf({" THE PERIOD OF INTEREST HOLDS MORE THAN 44000 DAYS", " WITH DATA.  PROGRAM TERMINATION."})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Files files = plainFiles();
        files["river.txt"] = c.record;
        // The answers after the years are for the recession index, the requirement and the last
        // question. Cases that stop at the period leave them unread.
        const Talk t = talk(files, std::string("river.txt\n") + c.years + "y\ny\n\n");
        EXPECT_EQ(shown(t.console, "START IN WHICH YEAR?", "READING FILE NAMED station.txt"), c.shown);
    }
    const Talk past = talk(plainFiles(), "river.txt\n1989\n1990\ny\ny\n\n");
    EXPECT_EQ(past.warnings,
              "kesp: warning: the console, line 3: the period 1989-1990 reaches past the record, which "
              "runs from 1990-01-01 to 1990-12-31: 1989 has no data (their months show -99.99)\n");
    EXPECT_EQ(talk(plainFiles(), "river.txt\n19x0\n").error,
              "the console, line 2: a value that is not a valid number: \"19x0\"");
}

TEST(Dialogue, DaysOfZeroFlow) {
    const std::string question = crlf({" THE STREAMFLOW RECORD INCLUDES ZEROS.  THESE WILL",
                                       " BE SET EQUAL TO 0.01 CFS.  IS THIS OK?  (y or n) ", "  "});
    const std::string request =
        crlf({" SPECIFIY THE FLOW OF YOUR CHOICE, FOR DAYS ", " OF ZERO FLOW (IN CFS).  THIS MUST BE SOME  ",
              " SMALL POSITIVE NUMBER.                     "});
    const std::string refused = crlf({" THE FLOW FOR DAYS OF ZERO FLOW MUST BE GREATER THAN ZERO.", " PROGRAM ENDED"});
    struct Case {
        const char* answers;
        bool typed;
        float flow;  // the zero days' flow after the question
        bool ends;
    };
    // A blank answer counts as yes, and an n is recognised in either case, after blanks or as the
    // start of a word. A typed flow of zero or less ends the run and leaves the zero days at 0.
    const Case cases[] = {
        {"\n", false, 0.01f, false},       {"y\n", false, 0.01f, false},        {"N\n0.05\n", true, 0.05f, false},
        {" n \n0.2\n", true, 0.2f, false}, {"No\n1e-3\n", true, 0.001f, false}, {"n\n0\n", true, 0.0f, true},
        {"n\n-2\n", true, 0.0f, true},
    };
    Files files = plainFiles();
    // Day 100 counted from 0 is flow[101] in the series, which is where the result is looked up
    // below.
    files["river.txt"] = record(1990, 365, [](int d) { return d == 100 || d == 200 ? 0.0 : sawtooth(d); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers);
        const Talk t = talk(files, kAnswersToTheIndex + c.answers + "y\ny\n\n");
        EXPECT_EQ(
            shown(t.console, "THE STREAMFLOW RECORD INCLUDES ZEROS", c.ends ? "" : "READING FILE NAMED station.txt"),
            question + (c.typed ? request : "") + (c.ends ? refused : ""));
        // The comparison is exact, which is why the expected flows are float literals: the double
        // 0.01 would differ from the float of the same name.
        EXPECT_EQ(t.state->series.flow[101], c.flow);
        EXPECT_EQ(t.reason.empty(), !c.ends);
        EXPECT_EQ(t.warnings, "");
    }
    // No zeros: no question.
    EXPECT_EQ(talk(plainFiles(), kAnswersToTheIndex + "y\ny\n\n").console.find("ZEROS"), std::string::npos);
}

TEST(Dialogue, TheStationsAreaAndItsRange) {
    const std::string small = crlf({" *** DRAINAGE AREA IS SMALLER THAN RECOMMENDED ***",
                                    " **********  USE RESULTS WITH CAUTION ************", "  "});
    const std::string large = crlf({" *** DRAINAGE AREA IS LARGER THAN RECOMMENDED ***",
                                    " *********  USE RESULTS WITH CAUTION ************", "  "});
    const std::string problem =
        crlf({" PROBLEMS WITH CALCULATION OF THE REQUIREMENT ", " OF ANTECEDENT RECESSION. PROGRAM ENDED"});
    // Both 1 and 500 are still within the recommended range, so they bring no caution. An area of
    // 0 or 100000 gets its caution first and then ends the run, because no requirement can be
    // worked out from it.
    const std::pair<const char*, std::string> cases[] = {
        {"    0.99", crlf({" DRAINAGE AREA:  0.9900000    ", "  "}) + small},
        {"     1.0", crlf({" DRAINAGE AREA:   1.000000    ", "  "})},
        {"   500.0", crlf({" DRAINAGE AREA:   500.0000    ", "  "})},
        {"   501.0", crlf({" DRAINAGE AREA:   501.0000    ", "  "}) + large},
        {"     0.0", crlf({" DRAINAGE AREA:  0.0000000E+00", "  "}) + small + problem},
        {"  100000", crlf({" DRAINAGE AREA:   100000.0    ", "  "}) + large + problem},
    };
    for (const auto& [field, expected] : cases) {
        SCOPED_TRACE(field);
        Files files = plainFiles();
        files["station.txt"] = table(field);
        const Talk t = talk(files, kAnswersToTheIndex + "y\ny\n\n");
        // Whether the run ends is read off the expected text, so a case needs no flag of its own.
        // A run that ends never reaches the next question, hence the empty closing text below.
        const bool ends = expected.ends_with(problem);
        EXPECT_EQ(shown(t.console, "READING FILE NAMED station.txt", ends ? "" : "DO YOU WANT TO OBTAIN"),
                  crlf({" READING FILE NAMED station.txt", " FILE NAME:river.txt       "}) + expected);
        EXPECT_EQ(t.reason.empty(), !ends);
    }
}

TEST(Dialogue, TheRecessionIndexFromTheFileOrTyped) {
    const std::string& question = test::kRecessionIndexQuestion;
    struct Case {
        const char* answer;
        std::string shown;  // after the question, up to the requirement's question
        const char* warnings;
        bool ends;
    };
    const std::string refused = crlf({" THE RECESSION INDEX MUST BE GREATER THAN ZERO.", " PROGRAM ENDED"});
    const std::string typed = crlf({" ENTER RECESSION INDEX (DAYS/LOGQ):"});
    const Case cases[] = {
        {"y\n",
         crlf({" READING FILE index.txt FOR RECESSION", " INDEX.",
               " RECESSION INDEX TO BE USED (DAYS/LOG Q) =    40.00000    "}),
         "", false},
        {"n\n45.2\n", typed, "", false},
        {"n\n600\n", typed,
         "kesp: warning: the console, line 5: the recession index 600 days per log cycle lies "
         "outside 5 to 500, the range of stream recessions\n",
         false},
        {"n\n0\n", typed + refused, "", true},
        {"n\n-3\n", typed + refused, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const Talk t = talk(plainFiles(), kAnswersToTheIndex + c.answer + "y\n\n");
        // A blank line comes before the requirement's question, so it falls inside the text shown
        // whenever the run goes on.
        EXPECT_EQ(shown(t.console, "DO YOU WANT TO OBTAIN", c.ends ? "" : "DO YOU WANT THE PROGRAM"),
                  question + c.shown + (c.ends ? "" : "  \r\n"));
        EXPECT_EQ(t.warnings, c.warnings);
        EXPECT_EQ(t.reason.empty(), !c.ends);
    }
    EXPECT_EQ(talk(plainFiles(), kAnswersToTheIndex + "n\nforty-five\n").error,
              "the console, line 5: a value that is not a valid number: \"forty-five\"");
}

TEST(Dialogue, TheRequirementKeptOrRaisedAndTheTimeLimit) {
    const std::string& question = test::kRequirementQuestion;
    const std::string increase = crlf(
        {"  ", "  ", " BY DEFAULT, THE REQUIREMENT OF ANTECEDENT RECESSION",
         " IS THE FOLLOWING, IN DAYS ...............            3", "  ",
         " NOTE: AN INCREASE IN THIS VARIABLE CAN REDUCE THE ", " INFLUENCE OF ERRORS DUE TO DIRECT SURFACE RUNOFF  ",
         " BUT MAY ALSO INDUCE OTHER ERRORS BECAUSE THERE WILL", " BE A REDUCTION IN THE NUMBER OF PEAKS THAT ARE     ",
         " DETECTED. ", "  ", " ENTER THE NUMBER OF DAYS BY WHICH THE        ",
         " REQUIREMENT OF ANTECEDENT RECESSION IS       ", " TO BE INCREASED, OR SPECIFY ZERO IF YOU      ",
         " WANT IT TO REMAIN UNCHANGED:                 ", "              (ENTER 1, 2, 3, OR 0)           "});
    const std::string reminder =
        crlf({" SPECIFY CHANGING THE REQUIREMENT OF ANTECEDENT", " RECESSION BY 1, 2, OR 3 OR ELSE ENTER 0.      "});
    struct Case {
        const char* answers;  // the index's and the requirement's
        std::string shown;
        std::int32_t requirement, limit;
    };
    // The time limit is the index times 0.2144, cut to whole days but not below the base
    // requirement: 40 gives 8.576 and so 8, while 10 gives 2.144 and is raised to 3. In the fourth
    // case 4 and -1 each bring the reminder, then 2 raises the requirement from 3 to 5 and leaves
    // the limit at 8.
    const Case cases[] = {
        {"y\ny\n", question, 3, 8},
        {"y\nYES\n", question, 3, 8},
        {"y\n\n", question, 3, 8},
        {"y\nn\n4\n-1\n2\n", question + increase + reminder + reminder, 5, 8},
        {"n\n10\ny\n", question + test::kTimeLimitBox, 3, 3},  // 2.144 days: raised to 3
        {"n\n14\ny\n", question, 3, 3},                        // 3.0016 days: as the requirement
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers);
        // The case answers both the index and the requirement, so just the blank line for the last
        // question is added.
        const Talk t = talk(plainFiles(), kAnswersToTheIndex + c.answers + "\n");
        // The question begins with a blank line.
        EXPECT_EQ("  \r\n" + shown(t.console, "DO YOU WANT THE PROGRAM", " FINDING DAYS OF SUFFICIENT"), c.shown);
        EXPECT_EQ(t.state->settings.antecedentRequirement, c.requirement);
        EXPECT_EQ(t.state->settings.recessionTimeLimit, c.limit);
    }
    EXPECT_EQ(talk(plainFiles(), kAnswersToTheIndex + "y\nn\nthree\n").error,
              "the console, line 6: a value that is not a valid number: \"three\"");
}

TEST(Dialogue, TheAnalysisAndTheReports) {
    const std::string finding =
        crlf({"  FINDING DAYS OF SUFFICIENT ANTECEDENT RECESSION", "  LOCATING FIRST RECESSION PERIOD"});
    const std::string peaks = crlf({"  LOCATING PEAKS + REMAINING RECESSION PERIODS "});
    struct Case {
        const char* what;
        std::string record;
        const char* years;
        std::string shown;  // from the analysis on
    };
    // A flow that rises all year has no recession, and one that falls all year has a first
    // recession without an end. Adding 1991, which has no data, to the period suppresses the
    // summary file but not the monthly and quarterly ones.
    const Case cases[] = {
        {"no recessions", record(1990, 365, [](int d) { return 1.0 + 0.5 * d; }), "1990\n1990\n",
         finding + crlf({" NO RECESSIONS"})},
        {"no end of the first", record(1990, 365, [](int d) { return 1000.0 - d; }), "1990\n1990\n",
         finding + crlf({" CANNOT FIND END OF THE FIRST RECESSION "})},
        {"a complete year", record(1990, 365, sawtooth), "1990\n1990\n",
         finding + peaks +
             crlf({" NUMBER OF PEAKS=          11", "  ", "  ", " SUMMARY RESULTS WRITTEN TO FILE \"kespsum.txt\" ",
                   "  ", "  ", " MONTHLY RESULTS ARE WRITTEN TO FILE \"kespmon.txt\" ",
                   " ...AND QUARTER-YEAR RESULTS TO FILE \"kespqrt.txt\" "})},
        {"an incomplete period", record(1990, 365, sawtooth), "1990\n1991\n",
         finding + peaks +
             crlf({" NUMBER OF PEAKS=          11", "  ", "  ", " SUMMARY RESULTS ARE NOT WRITTEN TO FILE ",
                   " OUTKESP.SUM BECAUSE RECORD IS NOT COMPLETE", " FOR THE TIME PERIOD OF INTEREST. ", "  ", "  ",
                   " MONTHLY RESULTS ARE WRITTEN TO FILE \"kespmon.txt\" ",
                   " ...AND QUARTER-YEAR RESULTS TO FILE \"kespqrt.txt\" "})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Files files = plainFiles();
        files["river.txt"] = c.record;
        const Talk t = talk(files, std::string("river.txt\n") + c.years + "y\ny\n\n");
        // The analysis lines begin with two blanks. shown() supplies one of them, so the other is
        // part of the text searched for.
        EXPECT_EQ(shown(t.console, " FINDING DAYS"), c.shown);
    }
}

}  // namespace
}  // namespace kesp
