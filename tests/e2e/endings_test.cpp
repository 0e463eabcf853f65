// How a run ends when it cannot give results, how yes and no are read, and the
// program's arguments: the exit status, the console's end and the line on
// standard error, for each way.
#include <cmath>
#include <cstdio>
#include <functional>

#include "e2e/e2e_support.h"
#include "expected_texts.h"
#include "support/daily_record.h"
#include "record/calendar.h"

namespace kesp::e2e {
namespace {

// Runs kesp on synthetic river records and checks how each run ends: exit status 0 for results, 1
// when the data or answers allow none, 2 for wrong arguments. The first two tests write river.txt,
// station.txt and index.txt into a fresh directory and feed in the answers; the last passes
// arguments only and needs no input files. Each test loops over a table of cases with a new
// directory per case, so no case sees the files of another.
std::string record(int firstYear, int days, const std::function<double(int)>& flow) {
    return test::dailyRecord(firstYear, days, flow);
}

// Serves for station.txt and index.txt alike. The name and its blanks take columns 1-12, so
// `value` must be eight characters wide to fill columns 13-20.
std::string stationTable(const std::string& value) {
    std::string text;
    for (int i = 1; i <= 10; ++i) text += "heading line " + std::to_string(i) + "\n";
    return text + "river.txt   " + value + "\n";
}

// A recession falling by a few per cent a day, raised by a storm every 30 days.
double sawtooth(int d) { return 5.0 + 100.0 * std::pow(0.95, d % 30); }

// The rows below are filled in by position, so the order of these fields must match them.
struct Ending {
    const char* what;
    std::string record;
    const char* area;     // columns 13-20 of station.txt
    // The lines stop at the answer after which the run must fail, and each carries its own line
    // end. It is empty where the run fails before it asks for a year.
    std::string answers;  // after the file name
    std::string reason;   // after "kesp: no results: "
};

TEST(Endings, EachRunWithoutResultsExitsWithOneAndSaysWhy) {
    const std::string year1990 = record(1990, 365, sawtooth);
    // Day numbers passed to the flow functions start at 0 for 1 January, so the break at days 33
    // to 40 is 3 to 10 February. The years 1891 to 2040 hold 54787 days, well over 44000. In the
    // last row the flow alternates between 1 and 2, and the 12419 days of 1960-1993 contain 6209
    // days of flow 2, enough to pass 5999 peaks. The falling record goes from 1000 to 271 in 730
    // days, so it never reaches zero, which would bring up another question.
    const Ending endings[] = {
        {"a break", record(1990, 365, [](int d) { return d >= 33 && d < 41 ? -1.0 : sawtooth(d); }), "    10.0",
         "1990\n1990\n",
         "the record has no data from 1990-02-03 to 1990-02-10 (its data resume on 1990-02-11), inside the period "
         "1990: choose years that the table shows complete"},
        {"no daily values", record(1990, 0, sawtooth), "    10.0", "",
         "river.txt holds no daily values: no data line after its \"agency\" line has a date within 1891 to 2040"},
        {"a period before 1891", year1990, "    10.0", "1850\n1990\n",
         "the period 1850-1990 does not lie within 1891 to 2040"},
        {"more than 44000 days", record(1891, dayNumber(2041, 1, 1) - dayNumber(1891, 1, 1), sawtooth), "    10.0",
         "1891\n2040\n", "the period 1891-2040 holds more than 44000 days with data: choose at most about 120 years"},
        {"a zero flow typed as 0", record(1990, 365, [](int d) { return d == 100 ? 0.0 : sawtooth(d); }), "    10.0",
         "1990\n1990\nn\n0\n", "the flow for days of zero flow, 0 cfs, is not greater than zero"},
        {"a zero flow typed as -1", record(1990, 365, [](int d) { return d == 100 ? 0.0 : sawtooth(d); }), "    10.0",
         "1990\n1990\nNO\n-1\n", "the flow for days of zero flow, -1 cfs, is not greater than zero"},
        {"a drainage area of zero", year1990, "     0.0", "1990\n1990\n",
         "the drainage area of station.txt, 0 square miles, gives no requirement of antecedent recession: it must be "
         "greater than zero and below 100000"},
        {"an index of zero", year1990, "    10.0", "1990\n1990\n n \n0\n",
         "the recession index, 0 days per log cycle, is not greater than zero"},
        {"no recessions", record(1990, 365, [](int d) { return 1.0 + 0.5 * d; }), "    10.0", "1990\n1990\ny\ny\n",
         "no day of the period 1990 follows 2 days without a rise in flow (the requirement of antecedent recession): "
         "choose a longer period or a smaller requirement"},
        {"no end of the first recession", record(1990, 730, [](int d) { return 1000.0 - d; }), "    10.0",
         "1990\n1991\ny\ny\n", "the first recession lasts to the end of the period 1990-1991: choose a longer period"},
        {"too many peaks", record(1960, 12500, [](int d) { return d % 2 == 0 ? 1.0 : 2.0; }), "     0.5",
         "1960\n1993\ny\ny\n", "the period 1960-1993 has more than 5999 peaks: choose a shorter period"},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.what);
        WorkDir dir;
        dir.write("river.txt", e.record);
        dir.write("station.txt", stationTable(e.area));
        dir.write("index.txt", stationTable("   45.00"));
        // Stands for the result of an earlier run, so that the check below can show that a failed
        // run leaves it as it was.
        dir.write("kespsum.txt", "an earlier run\r\n");
        // The added line end answers the closing prompt, which appears after a failure too.
        const RunResult r = runKesp(dir, "river.txt\n" + e.answers + "\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.errors, "kesp: no results: " + e.reason + "\n");
        EXPECT_TRUE(r.console.ends_with(test::kClosing)) << r.console.substr(r.console.size() - 300);
        EXPECT_EQ(dir.read("kespsum.txt"), "an earlier run\r\n");
        // Reading a missing file gives an empty string, so this accepts a peak file that is absent
        // as well as one that is empty.
        EXPECT_EQ(dir.read("kesppek.txt"), "");
    }
}

// n and no in any letter case, blanks around them allowed, answer no: here the
// index is then asked for.
TEST(Endings, NoInAnyLetterCaseAsksForTheIndex) {
    // This prompt appears only after a no, so finding it in the console tells how the answer was
    // read.
    const std::string typedIndex = crlf({" ENTER RECESSION INDEX (DAYS/LOGQ):"});
    // The first four are forms of no. The others count as yes: y itself, an empty line, and a word
    // that is neither.
    for (const char* answer : {"N", "no", " n ", "No", "y", "", "maybe"}) {
        SCOPED_TRACE(answer);
        WorkDir dir;
        dir.write("river.txt", record(1990, 365, sawtooth));
        dir.write("station.txt", stationTable("    10.0"));
        dir.write("index.txt", stationTable("   45.00"));
        const std::string a(answer);
        const bool no = a == "N" || a == "no" || a == " n " || a == "No";
        // The index is typed only after a no. An extra 45 after a yes would be taken as the answer
        // to the next question, the one on the requirement.
        const RunResult r = runKesp(dir, "river.txt\n1990\n1990\n" + a + "\n" + (no ? "45\n" : "") + "y\n\n");
        EXPECT_EQ(r.status, 0) << r.errors;
        EXPECT_EQ(r.console.find(typedIndex) != std::string::npos, no);
        EXPECT_EQ(r.errors,
                  a == "maybe" ? "kesp: warning: the console, line 4: \"maybe\" is not y or n: taken as yes\n" : "");
        EXPECT_TRUE(dir.read("kespsum.txt").starts_with("river.txt"));
    }
}

// --help and --version answer on standard output, anything else is a usage
// error; none of them opens or makes a file.
TEST(Endings, ArgumentsOtherThanHelpAndVersionAreRefused) {
    struct Case {
        std::vector<const char*> arguments;
        int status;
        bool toOutput;
        // An empty text means that only the start of the output is compared, as for --help, whose
        // full wording is left free.
        std::string text;
    };
    const std::string usage = "usage: kesp [--help | --version]\n";
    // A second argument is refused even when it would be valid alone: --version followed by --help
    // names --help as the unexpected one.
    const Case cases[] = {
        {{"--version"}, 0, true, "kesp 1.0\n"},
        {{"--help"}, 0, true, ""},
        {{"extra"},
         2,
         false,
         "kesp: unexpected argument \"extra\": kesp asks for its answers on the console\n" + usage},
        {{"--help", "extra"},
         2,
         false,
         "kesp: unexpected argument \"extra\": kesp asks for its answers on the console\n" + usage},
        {{"--version", "--help"},
         2,
         false,
         "kesp: unexpected argument \"--help\": kesp asks for its answers on the console\n" + usage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        WorkDir dir;
        // The outputs go to a directory of their own, because the working directory must still be
        // empty at the end.
        WorkDir io;
        std::string command = "cd '" + dir.path().string() + "' && '" KESP_BINARY "'";
        for (const char* a : c.arguments) command += std::string(" '") + a + "'";
        // With /dev/null as input, a program that wrongly began to ask questions would meet the
        // end of input instead of waiting for a typed answer.
        command += " < /dev/null > '" + (io.path() / "out").string() + "' 2> '" + (io.path() / "err").string() + "'";
        const int raw = std::system(command.c_str());
        // A run ended by a signal has no exit status and gives -1, which matches none of the
        // cases.
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.status);
        const std::string out = io.read("out"), err = io.read("err");
        if (c.toOutput) {
            EXPECT_EQ(err, "");
            if (c.text.empty()) {
                EXPECT_TRUE(out.starts_with("usage: kesp\n")) << out;
            } else {
                EXPECT_EQ(out, c.text);
            }
        } else {
            EXPECT_EQ(out, "");
            EXPECT_EQ(err, c.text);
        }
        EXPECT_TRUE(dir.names().empty());
    }
}

}  // namespace
}  // namespace kesp::e2e
