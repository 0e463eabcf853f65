// kesp-report through the real programs: kesp runs, then kesp-report writes the
// run's tables and page, which must agree with kesp's own files.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "e2e/e2e_support.h"

#ifdef KESP_HAVE_LIBXML2
#include <libxml/parser.h>
#include <libxml/tree.h>
#endif

namespace kesp::e2e {
namespace {

// The files kesp-report is expected to leave beside kesp's own, in the order in which it reports
// them: the first test walks this array to build the expected "wrote" lines, so the order here has
// to follow the program's. The tests of refused runs walk it too, to see that none of these files
// exists.
const char* const kWritten[] = {"kesp-peaks.csv",       "kesp-days.csv",    "kesp-months.csv",   "kesp-quarters.csv",
                                "kesp-water-years.csv", "kesp-summary.csv", "kesp-cautions.csv", "kesp-report.html"};

// Runs kesp-report with `arguments` (each quoted) from the directory `from`.
RunResult runReport(const fs::path& from, const std::vector<std::string>& arguments) {
    // The captured output goes to a directory of its own. Written into the directory under test,
    // the two files would turn up in the list of names that a test compares before and after the
    // report.
    WorkDir io;
    // The single quotes keep a path or argument with spaces in one piece, and stop the shell from
    // expanding it. In return no path or argument may itself contain a single quote.
    std::string command = "cd '" + from.string() + "' && '" KESP_REPORT_BINARY "'";
    for (const std::string& a : arguments) command += " '" + a + "'";
    // With standard input from /dev/null, a program that tries to read gets end of file at once,
    // where a terminal would leave the test waiting.
    command += " < /dev/null > '" + (io.path() / "out").string() + "' 2> '" + (io.path() / "err").string() + "'";
    const int raw = std::system(command.c_str());
    // std::system gives a wait status, not an exit code, so the code has to be taken out of it
    // with WEXITSTATUS. When the shell did not exit normally the status becomes -1, which no test
    // expects, so it cannot pass for a success or a refusal.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, io.read("out"), io.read("err")};
}

// Splits at each newline and drops one carriage return before it, so files with either line ending
// compare alike. Empty lines in the middle are kept, because callers index by line number, but a
// final newline adds no empty line: "a\r\n\r\nb\r\n" gives "a", "" and "b". Empty text gives no
// lines at all.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
        // For a last line without a newline, `end` is the text's size, so this steps past the end
        // and the loop stops.
        at = end + 1;
    }
    return out;
}

// Cuts at every comma and knows nothing of quotes; rows that may hold a quoted comma go through
// csvFields. It starts with one empty field, so there is one field more than there are commas:
// "a,,b," gives four, the second and the last empty.
std::vector<std::string> fields(const std::string& row) {
    std::vector<std::string> out(1);
    for (char c : row) {
        if (c == ',') {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

// The value of a CSV real as the peak file's field of `decimals` decimals shows it.
double asShown(const std::string& csv, int decimals) {
    // The value passes through single precision before it is rounded, which decides the ties. For
    // "0.15" at one decimal, the nearest float lies just above 0.15 and prints as 0.2, while the
    // nearest double lies just below and would print as 0.1. Reading the printed text back gives a
    // double that can be compared exactly with the field of the peak file.
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(std::strtof(csv.c_str(), nullptr)));
    return std::strtod(text, nullptr);
}

// What expectPeaksAgree got through, handed back so that the caller can insist that rows were
// really compared and that a record of large flows did produce asterisks.
struct Agreement {
    std::size_t rows = 0;
    std::size_t asterisks = 0;  // fields of kesppek.txt that do not show their value
};

// Every field of kesppek.txt's rows that is not asterisks agrees with kesp-peaks.csv.
Agreement expectPeaksAgree(const WorkDir& dir) {
    const std::vector<std::string> peakFile = lines(dir.read("kesppek.txt"));
    const std::vector<std::string> csv = lines(dir.read("kesp-peaks.csv"));
    Agreement a;
    EXPECT_EQ(csv.size() - 1, peakFile.size() - 13) << "one CSV row per peak";
    // One field of a peak row: where it is cut from the fixed-width line (`start` counts from 0),
    // and `csv`, the index of the CSV field that has to agree with it.
    struct Column {
        int start, width, csv, decimals;  // decimals -1: a whole number
    };
    // Each field starts where the one before it ends, with no separator promised between them, so
    // the rows can only be cut by position. CSV fields 0, 1, 16 and 17 have no column here: field
    // 0 is checked against the row number below, and the other three are dates, which
    // expectDaysJoinPeaks checks.
    const Column columns[] = {{0, 5, 2, -1},  {5, 5, 3, -1},  {10, 5, 4, -1},  {15, 8, 5, 2},  {23, 8, 6, 2},
                              {31, 7, 7, 1},  {38, 7, 8, 3},  {45, 7, 9, 3},   {52, 7, 10, 3}, {59, 8, 11, 3},
                              {67, 7, 12, 3}, {74, 7, 13, 3}, {81, 6, 14, -1}, {87, 4, 15, -1}};
    for (std::size_t r = 1; r < csv.size() && 12 + r < peakFile.size(); ++r) {
        const std::string& row = peakFile[12 + r];
        const std::vector<std::string> values = fields(csv[r]);
        EXPECT_EQ(values.size(), 18u);
        EXPECT_EQ(values[0], std::to_string(r));
        for (const Column& c : columns) {
            const std::string field = row.substr(c.start, c.width);
            // A field of nothing but asterisks holds no number to compare, so it is counted and
            // passed over. It comes from a value too wide for its columns: 1000.000 needs eight
            // characters and a flow with three decimals may have only seven. A blank field is not
            // caught here and goes on to the comparison.
            if (field.find_first_not_of('*') == std::string::npos) {
                ++a.asterisks;
                continue;
            }
            // std::stol skips leading blanks, so the right-aligned "  115" equals the CSV's "115".
            if (c.decimals < 0) {
                EXPECT_EQ(std::stol(field), std::stol(values[c.csv])) << "row " << r << " at " << c.start;
            } else {
                // Exact equality of doubles holds here because both sides are read from text
                // rounded to the same number of decimals. The message gives the column counted
                // from 1.
                EXPECT_EQ(std::strtod(field.c_str(), nullptr), asShown(values[c.csv], c.decimals))
                    << "row " << r << " at column " << c.start + 1 << ": " << field << " against " << values[c.csv];
            }
        }
        ++a.rows;
    }
    return a;
}

// A value that cannot be given has to be an empty field in the tables. Asterisks and -99.99 are
// how a missing or unprintable number would show if it were carried over, and a spreadsheet or
// script would take the latter for data. The page is left out of the search.
void expectNoMarkers(const WorkDir& dir) {
    for (const char* name : kWritten) {
        if (std::string(name).ends_with(".html")) continue;
        const std::string text = dir.read(name);
        EXPECT_EQ(text.find('*'), std::string::npos) << name;
        EXPECT_EQ(text.find("-99.99"), std::string::npos) << name;
    }
}

// kesp-days.csv numbers its days with data as kesppek.txt does, from 1 on without
// a gap, so the peaks' days join it and give the peaks' dates.
void expectDaysJoinPeaks(const WorkDir& dir) {
    const auto split = [](const std::string& row) {
        std::vector<std::string> cells(1);
        for (char c : row) {
            if (c == ',')
                cells.emplace_back();
            else
                cells.back().push_back(c);
        }
        return cells;
    };
    const std::vector<std::string> days = lines(dir.read("kesp-days.csv"));
    // ASSERT leaves only this helper, not the test that called it, so the caller's later checks
    // still run after a failure here.
    ASSERT_FALSE(days.empty());
    EXPECT_EQ(days[0], "date,day,flow_cfs,recession_day,baseflow_cfs");
    // The empty entry at index 0 makes index and day number the same, since the days count from 1.
    // The vector's size is then the number the next day with data must carry: 1 before the first
    // day, 2 after it.
    std::vector<std::string> dateOfDay{""};
    for (std::size_t i = 1; i < days.size(); ++i) {
        const std::vector<std::string> cells = split(days[i]);
        ASSERT_EQ(cells.size(), 5u) << days[i];
        // Day number, flow and base flow are present together or absent together. A calendar day
        // without data still has its row and its date, but takes no number, so the next day with
        // data carries on the count without a gap.
        EXPECT_EQ(cells[1].empty(), cells[2].empty()) << days[i];
        EXPECT_EQ(cells[1].empty(), cells[4].empty()) << days[i];
        if (cells[1].empty()) continue;
        EXPECT_EQ(cells[1], std::to_string(dateOfDay.size())) << days[i];
        dateOfDay.push_back(cells[0]);
    }
    const std::vector<std::string> peaks = lines(dir.read("kesp-peaks.csv"));
    for (std::size_t i = 1; i < peaks.size(); ++i) {
        const std::vector<std::string> p = split(peaks[i]);
        ASSERT_EQ(p.size(), 18u);
        // Each pair is a field with a day number and the field with that day's date in the same
        // peak row. The number is checked against the size first, because it is used as an index
        // right after.
        for (auto [day, date] : {std::pair{2, 1}, std::pair{3, 16}, std::pair{4, 17}}) {
            const std::size_t n = std::stoul(p[static_cast<std::size_t>(day)]);
            ASSERT_LT(n, dateOfDay.size()) << peaks[i];
            EXPECT_EQ(dateOfDay[n], p[static_cast<std::size_t>(date)]) << peaks[i];
        }
    }
}

#ifdef KESP_HAVE_LIBXML2
// The page is well-formed XML as well as HTML: every figure parses.
void expectWellFormed(const std::string& page, std::size_t panels) {
    // Without a recovery option, libxml2 returns null for a document that is not well-formed,
    // which is the whole test. XML_PARSE_NONET keeps the parser off the network, and the other two
    // flags silence its own messages, so that the assertion below is what reports the failure.
    xmlDocPtr doc = xmlReadMemory(page.data(), static_cast<int>(page.size()), "kesp-report.html", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    ASSERT_NE(doc, nullptr) << "kesp-report.html is not well-formed";
    std::size_t svgs = 0;
    // Walks the tree with its own stack instead of recursion. Each entry is the first of a list of
    // siblings: the inner loop goes along the list and pushes the first child of every node that
    // has children, so each element is seen once at whatever depth it stands.
    std::vector<xmlNodePtr> todo{xmlDocGetRootElement(doc)};
    while (!todo.empty()) {
        xmlNodePtr node = todo.back();
        todo.pop_back();
        for (; node != nullptr; node = node->next) {
            if (node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>("svg")) == 0)
                ++svgs;
            if (node->children != nullptr) todo.push_back(node->children);
        }
    }
    xmlFreeDoc(doc);
    // A lower bound: called with two panels, it asks for at least four figures.
    EXPECT_GE(svgs, panels + 2);  // the whole period, the panels, the bars
}
#endif

// One run of kesp. For the example both pointers are null, because the generator writes the record
// and the answers itself.
struct RunOf {
    const char* what;
    const char* record;  // from ../shared/data, or nullptr for the example
    // What is typed at kesp's prompts, one answer to a line, starting with the record's file name
    // and the first and last year of the period.
    const char* answers;
};

TEST(KespReport, WritesEveryFileOnTheExampleAndTheRealRecords) {
    const fs::path data = sharedDir("data");
    const RunOf runs[] = {
        {"the example", nullptr, nullptr},
        {"deckers", "deckers.txt", "deckers.txt\n1947\n1968\ny\ny\ny\n\n"},
        {"frbroad", "frbroad.txt", "frbroad.txt\n1901\n1999\ny\ny\ny\n\n"},
        {"verde", "verde.txt", "verde.txt\n1989\n2022\ny\ny\ny\n\n"},
        {"yahara", "yahara.txt", "yahara.txt\n1995\n2022\ny\ny\ny\n\n"},
    };
    for (const RunOf& run : runs) {
        SCOPED_TRACE(run.what);
        WorkDir dir;
        std::string answers;
        if (run.record == nullptr) {
            ASSERT_EQ(std::system(("'" KESP_EXAMPLE_GENERATOR "' '" + dir.path().string() + "'").c_str()), 0);
            answers = dir.read("answers.txt");
        } else {
            // Without the shared records the loop goes on and does not skip the test, so the
            // example is still checked in full. The skip is reported only after the loop.
            if (data.empty()) continue;
            for (const char* name : {run.record, "station.txt", "index.txt"})
                fs::copy_file(data / name, dir.path() / name);
            answers = run.answers;
        }
        ASSERT_EQ(runKesp(dir, answers).status, 0);
        // Taken after kesp has run and before the report, so that kesp's own output counts as
        // already there.
        const std::vector<std::string> before = dir.names();
        // The report runs from an unrelated empty directory, so it can find its input only through
        // the directory argument. Other tests give no argument and rely on the current directory.
        WorkDir elsewhere;
        const RunResult report = runReport(elsewhere.path(), {dir.path().string()});
        ASSERT_EQ(report.status, 0) << report.errors;
        // The example's dry summer of 1988: its zero flows taken as 0.01 cfs, as the run took them, with a word.
        EXPECT_EQ(report.errors, run.record != nullptr
                                     ? ""
                                     : "kesp-report: warning: the period has days of zero flow, taken as "
                                       "0.01 cfs as kesp takes them unless told otherwise; if the run "
                                       "was given another flow, give it with --zero-flow\n");
        std::string expected;
        for (const char* name : kWritten) expected += "wrote " + (dir.path() / name).string() + "\n";
        EXPECT_EQ(report.console, expected);
        // Nothing else in the directory changed.
        std::vector<std::string> after = dir.names();
        // With the report's own files taken out, the list has to be the one seen before. This
        // compares names and not contents.
        for (const char* name : kWritten) after.erase(std::find(after.begin(), after.end(), name));
        EXPECT_EQ(after, before);
        const Agreement a = expectPeaksAgree(dir);
        // The comparison loop passes without a word when it has no rows, so this makes sure it had
        // some.
        EXPECT_GT(a.rows, 0u);
        expectDaysJoinPeaks(dir);
        if (std::string(run.what) == "frbroad") {
            EXPECT_GT(a.asterisks, 1000u);  // flows of 1,000 cfs and more
        }
        expectNoMarkers(dir);
        const std::string page = dir.read("kesp-report.html");
        // The page has to stay under 4 MiB (4,194,304 bytes), even for the record with a century
        // of panels.
        EXPECT_LT(page.size(), 4u << 20);
#ifdef KESP_HAVE_LIBXML2
        expectWellFormed(page, 2);
#endif
    }
    if (data.empty()) GTEST_SKIP() << "no ../shared/data: only the example was run";
}

TEST(KespReport, IncompleteMonthsAreEmptyNeverZero) {
    WorkDir dir;
    ASSERT_EQ(std::system(("'" KESP_EXAMPLE_GENERATOR "' '" + dir.path().string() + "'").c_str()), 0);
    // A period past the record's last year, 2010.
    ASSERT_EQ(runKesp(dir, "Indian.txt\n2008\n2012\ny\ny\n\n").status, 0);
    ASSERT_EQ(runReport(dir.path(), {}).status, 0);
    const std::vector<std::string> months = lines(dir.read("kesp-months.csv"));
    // A header and one line for each year from 2008 to 2012, so index 5 is 2012, a year the record
    // does not reach. Its line must still be there, with the year and nothing after it.
    ASSERT_EQ(months.size(), 6u);
    EXPECT_EQ(months[5], "2012,,,,,,,,,,,,,");
    // Recharge, runoff, base flow and their ratio: none for a year without data.
    EXPECT_EQ(lines(dir.read("kesp-quarters.csv"))[5], "2012" + std::string(20, ','));
    // The first and last date of a water year follow from the calendar and are given even without
    // data; only the values are empty.
    EXPECT_EQ(lines(dir.read("kesp-water-years.csv")).back(), "2012,2011-10-01,2012-09-30,,,,");
    const std::vector<std::string> summary = lines(dir.read("kesp-summary.csv"));
    const std::vector<std::string> header = fields(summary[0]), row = fields(summary[1]);
    // The columns are found by name in the header, so the check holds if columns are added or
    // moved.
    for (const char* mean :
         {"mean_recharge_in_per_year", "mean_runoff_in_per_year", "mean_baseflow_in_per_year", "recharge_to_runoff"})
        EXPECT_EQ(row[std::find(header.begin(), header.end(), mean) - header.begin()], "") << mean;
    EXPECT_EQ(row[std::find(header.begin(), header.end(), "record_complete") - header.begin()], "false");
    expectNoMarkers(dir);
    EXPECT_NE(dir.read("kesp-report.html").find("class=\"incomplete\""), std::string::npos);
}

// A peak file that the record does not give is refused, and nothing is written.
TEST(KespReport, RefusesAPeakFileTheRecordDoesNotGive) {
    // The example is generated once, and each case below copies its three input files into a new
    // directory. A change made for one case can therefore not reach the next.
    WorkDir base;
    ASSERT_EQ(std::system(("'" KESP_EXAMPLE_GENERATOR "' '" + base.path().string() + "'").c_str()), 0);
    // One way for the peak file and its inputs to disagree, or to agree after all. The order is
    // fixed: kesp runs with `answers`, then `after` alters the directory, then kesp-report runs
    // with `arguments` and must end with `error`.
    struct Change {
        const char* what;
        std::string answers;  // the run of kesp
        // Applied between the two programs, to the peak file or to the inputs; null when the
        // answers or arguments alone make the case.
        std::function<void(WorkDir&)> after;
        std::vector<std::string> arguments;
        std::string error;  // standard error, or empty for success
    };
    const std::string kMayBe =
        ": the peak file may be another run's, or the record may have changed, or the run set "
        "its zero flows to a typed value: give it with --zero-flow\n";
    const std::string answers = base.read("answers.txt");
    // Here the run replaces zero flows with 2 cfs and not the 0.01 that kesp-report assumes.
    // Without --zero-flow the recomputed peaks differ from the file and it is refused; with
    // --zero-flow 2 the same file is accepted.
    const std::string typedZero = "Indian.txt\n1982\n2010\nn\n2\ny\ny\n\n";
    auto changeLine = [](WorkDir& d, std::size_t line, std::size_t column, char c) {
        std::string text = d.read("kesppek.txt");
        std::size_t at = 0;
        for (std::size_t i = 1; i < line; ++i) at = text.find('\n', at) + 1;
        text[at + column] = c;
        d.write("kesppek.txt", text);
    };
    const Change changes[] = {
        {"a digit of a row",
         answers,
         [&](WorkDir& d) { changeLine(d, 20, 4, '9'); },
         {},
         "kesp-report: kesppek.txt, line 20: TP (columns 1-5) is \"  119\", but Indian.txt gives \"  115\"" + kMayBe},
        {"another recession index",
         answers,
         [&](WorkDir& d) { changeLine(d, 9, 7, '6'); },
         {},
         "kesp-report: kesppek.txt, line 10: \" CRITICAL TIME =    9.690880    \" differs from what Indian.txt gives "
         "(\" CRITICAL TIME =    13.97888    \")" +
             kMayBe},
        {"a changed record",
         answers,
         [](WorkDir& d) {
             std::string record = d.read("Indian.txt");
             // The date and its tab are 11 characters, so the offset leads to the first digit of
             // that day's flow. The length of the record does not change, only one day's value.
             record.replace(record.find("1995-05-05\t") + 11, 1, "7");
             d.write("Indian.txt", record);
         },
         {},
         "kesp-report: kesppek.txt, line 266: TE (columns 11-15) is \" 4877\", but Indian.txt gives \" 4872\"" +
             kMayBe},
        {"a zero flow typed in the run",
         typedZero,
         nullptr,
         {},
         "kesp-report: kesppek.txt, line 142: TP (columns 1-5) is \" 2420\", but Indian.txt gives \" 2423\"" + kMayBe},
        {"another drainage area",
         answers,
         [](WorkDir& d) {
             std::string station = d.read("station.txt");
             // Eight characters are replaced by eight, which keeps the later columns of the
             // station line where they are. The area enters only the recharge, so every other
             // field still agrees, and the program can name the area as the likely cause where the
             // other cases get the general list.
             station.replace(station.find("    55.4"), 8, "    55.5");
             d.write("station.txt", station);
         },
         {},
         "kesp-report: kesppek.txt, line 17: RECH (columns 75-81) is \"  0.101\", but Indian.txt gives \"  0.100\": "
         "only "
         "the recharge differs, so the drainage area in station.txt (55.5 square miles) is likely not the run's\n"},
        {"the zero flow given", typedZero, nullptr, {"--zero-flow", "2"}, ""},
        {"no peak file",
         answers,
         [](WorkDir& d) { fs::remove(d.path() / "kesppek.txt"); },
         {},
         "kesp-report: kesppek.txt: the file does not exist (run kesp first)\n"},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        WorkDir dir;
        for (const char* name : {"Indian.txt", "station.txt", "index.txt"})
            fs::copy_file(base.path() / name, dir.path() / name);
        ASSERT_EQ(runKesp(dir, c.answers).status, 0);
        // An empty std::function tests false, so a case without a change goes straight to the
        // report.
        if (c.after) c.after(dir);
        const RunResult r = runReport(dir.path(), c.arguments);
        if (c.error.empty()) {
            EXPECT_EQ(r.status, 0) << r.errors;
            continue;
        }
        // Status 2 is shared by refused input and a wrong command line. The check of the files
        // afterwards shows that a refusal comes before any writing and leaves no part of the
        // output behind.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.errors, c.error);
        for (const char* name : kWritten) EXPECT_FALSE(dir.has(name)) << name;
    }
}

TEST(KespReport, CommandLine) {
    // The directory stays empty. Every case here must therefore be settled from the arguments
    // alone; a program that looked for its input first would complain of a missing file instead.
    WorkDir dir;
    RunResult r = runReport(dir.path(), {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.console.starts_with("usage: kesp-report [DIR] [--zero-flow VALUE] [--bfi-max VALUE]\n"));
    r = runReport(dir.path(), {"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.console, "kesp-report 1.0\n");
    // The cases take in the limits themselves: zero is refused for --zero-flow, both 0 and 1 for
    // --bfi-max, and "0.8x" shows that a number followed by other text is not cut short and
    // accepted.
    const std::pair<std::vector<std::string>, std::string> wrong[] = {
        {{"--colour"}, "kesp-report: unknown option --colour\n"},
        {{"a", "b"}, "kesp-report: one directory at most\n"},
        {{"--zero-flow"}, "kesp-report: --zero-flow needs a value\n"},
        {{"--zero-flow", "abc"}, "kesp-report: --zero-flow takes a number of cfs, not \"abc\"\n"},
        {{"--zero-flow", "0"}, "kesp-report: --zero-flow must be greater than zero, as kesp requires\n"},
        {{"--zero-flow", "-1"}, "kesp-report: --zero-flow must be greater than zero, as kesp requires\n"},
        {{"--bfi-max"}, "kesp-report: --bfi-max needs a value\n"},
        {{"--bfi-max", "1"}, "kesp-report: --bfi-max takes a number between 0 and 1, not \"1\"\n"},
        {{"--bfi-max", "0"}, "kesp-report: --bfi-max takes a number between 0 and 1, not \"0\"\n"},
        {{"--bfi-max", "0.8x"}, "kesp-report: --bfi-max takes a number between 0 and 1, not \"0.8x\"\n"},
    };
    for (const auto& [arguments, error] : wrong) {
        r = runReport(dir.path(), arguments);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.errors, error + "usage: kesp-report [DIR] [--zero-flow VALUE] [--bfi-max VALUE]\n");
    }
}

// ---- The context beside the recharge, and the figures, on the real records ----

// A CSV row's fields, quotes undone.
std::vector<std::string> csvFields(const std::string& row) {
    // Inside quotes a doubled quote stands for one quote and a comma is text: the row "a ""b"",
    // c",d gives a "b", c and then d. The doubled quote has to be tested before the single one,
    // which would otherwise close the field and open it again, losing the character. The row must
    // be one line, as lines() cuts at newlines even inside quotes.
    std::vector<std::string> out(1);
    bool quoted = false;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const char c = row[i];
        if (quoted && c == '"' && i + 1 < row.size() && row[i + 1] == '"') {
            out.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

// A CSV file read for lookup by column name. `rows` leaves out the header and counts from 0, so
// peak n is in row n - 1.
struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    // An unknown name is recorded as a failure of the running test, with the name in the message.
    std::size_t column(const std::string& name) const {
        const auto at = std::find(header.begin(), header.end(), name);
        EXPECT_NE(at, header.end()) << "no column " << name;
        return static_cast<std::size_t>(at - header.begin());
    }
    const std::string& at(std::size_t row, const std::string& name) const { return rows[row][column(name)]; }
};

// An empty file gives a table without header or rows.
Table readTable(const WorkDir& dir, const char* name) {
    Table t;
    const std::vector<std::string> all = lines(dir.read(name));
    if (all.empty()) return t;
    t.header = csvFields(all[0]);
    for (std::size_t i = 1; i < all.size(); ++i) t.rows.push_back(csvFields(all[i]));
    return t;
}

double number(std::string_view text) {
    // std::from_chars leaves the value alone when it finds no number, so empty or foreign text
    // comes out as NaN, for which the comparisons in the tests fail and do not pass by chance. It
    // reads only the number at the front, which the tests use: "62 214v4" gives 62. Leading blanks
    // are not skipped.
    double value = std::nan("");
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Each piece of `text` from a `start` to the `end` after it, both included.
std::vector<std::string_view> pieces(std::string_view text, std::string_view start, std::string_view end) {
    std::vector<std::string_view> found;
    for (std::size_t at = text.find(start); at != std::string_view::npos; at = text.find(start, at + 1)) {
        const std::size_t stop = text.find(end, at + start.size());
        if (stop == std::string_view::npos) break;
        found.push_back(text.substr(at, stop + end.size() - at));
    }
    return found;
}

// The value of an attribute in the first tag of `element`, or nothing.
std::optional<std::string> attribute(std::string_view element, std::string_view name) {
    // The search stops at the first '>', so an attribute of a nested element is not taken for this
    // one's. The blank put before the name stops it from matching the tail of a longer name, as
    // "id" would in "data-id". An attribute that is absent gives nullopt, one that is present but
    // empty gives "".
    const std::string_view tag = element.substr(0, element.find('>'));
    const std::string key = " " + std::string(name) + "=\"";
    const std::size_t at = tag.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t from = at + key.size();
    return std::string(tag.substr(from, tag.find('"', from) - from));
}

// The text between the two marks, without them. It is empty when `open` is not found, which looks
// the same as nothing between the marks; when only `close` is missing, the rest of the text is
// returned.
std::string between(std::string_view text, std::string_view open, std::string_view close) {
    const std::size_t from = text.find(open);
    if (from == std::string_view::npos) return {};
    const std::size_t to = text.find(close, from + open.size());
    return std::string(text.substr(from + open.size(), to - from - open.size()));
}

// The water year of a date YYYY-MM-DD.
int waterYearOf(const std::string& date) {
    // October starts the next water year: 2002-10-01 belongs to 2003, and 2002-09-30 to 2002.
    const int year = static_cast<int>(number(date.substr(0, 4))), month = static_cast<int>(number(date.substr(5, 2)));
    return month >= 10 ? year + 1 : year;
}

// A run that the fixture below can make on request; `name` is the key under which the finished
// directory is kept.
struct RecordRun {
    const char* name;
    const char* record;  // from ../shared/data, or nullptr for the example
    const char* answers;
};
const RecordRun kRecordRuns[] = {
    {"example", nullptr, nullptr},
    {"frbroad", "frbroad.txt", "frbroad.txt\n1901\n1999\ny\ny\ny\n\n"},
    {"yahara", "yahara.txt", "yahara.txt\n1995\n2022\ny\ny\ny\n\n"},
};

// The runs of kesp and kesp-report on the example and the real records, made once
// for the tests that read them.
class KespReportContext : public ::testing::Test {
protected:
    // The directory of a finished report, or null when the record is not at hand.
    static const WorkDir* report(const std::string& name) {
        // The map lives as long as the process, so each record is run through both programs once,
        // however many tests ask for it. It owns the directories and callers get plain pointers,
        // so a test may read from a report but must not write to it: the tests after it would see
        // the change.
        static std::map<std::string, std::unique_ptr<WorkDir>> done;
        // The test is for the key and not for the pointer, so a record found missing, stored as
        // null, is remembered as well. The name must be one of kRecordRuns.
        if (done.count(name) != 0) return done[name].get();
        const RecordRun* run = nullptr;
        for (const RecordRun& r : kRecordRuns)
            if (name == r.name) run = &r;
        auto dir = std::make_unique<WorkDir>();
        std::string answers;
        if (run->record == nullptr) {
            EXPECT_EQ(std::system(("'" KESP_EXAMPLE_GENERATOR "' '" + dir->path().string() + "'").c_str()), 0);
            answers = dir->read("answers.txt");
        } else {
            const fs::path data = sharedDir("data");
            if (data.empty()) return (done[name] = nullptr).get();
            for (const char* file : {run->record, "station.txt", "index.txt"})
                fs::copy_file(data / file, dir->path() / file);
            answers = run->answers;
        }
        EXPECT_EQ(runKesp(*dir, answers).status, 0);
        EXPECT_EQ(runReport(dir->path(), {}).status, 0);
        return (done[name] = std::move(dir)).get();
    }
    // Only the reports that could be made. The example needs no shared data, so the list has at
    // least that one, and the tests that loop over it do some work on every machine.
    static std::vector<const WorkDir*> reports() {
        std::vector<const WorkDir*> all;
        for (const RecordRun& r : kRecordRuns)
            if (const WorkDir* dir = report(r.name)) all.push_back(dir);
        return all;
    }
};

// Every panel's axis holds QA, QB and QC of its peaks, or the panel marks the value
// as clipped (and only one below its floor); every peak is in the panel of its
// water year, once.
TEST_F(KespReportContext, EveryPanelHoldsTheMethodOrMarksWhatItClips) {
    for (const WorkDir* dir : reports()) {
        const std::string page = dir->read("kesp-report.html");
        const Table peaks = readTable(*dir, "kesp-peaks.csv");
        std::map<int, int> panelOf;  // peak -> water year of its panel
        std::size_t clippedValues = 0;
        for (std::string_view panel : pieces(page, "<div class=\"panel\"", "</div>")) {
            // The water year and the range are attributes of the svg tag, not of the div around
            // it, so the piece is cut to begin there.
            const std::string_view svg = panel.substr(panel.find("<svg"));
            const int waterYear = static_cast<int>(number(attribute(svg, "data-water-year").value_or("")));
            // A panel without peaks may lack a range. That is why the two are demanded inside the
            // loop over its events and not here.
            const std::optional<std::string> low = attribute(svg, "data-low"), high = attribute(svg, "data-high");
            for (std::string_view event : pieces(panel, "<g class=\"event", "</g>")) {
                ASSERT_TRUE(low && high) << "a panel of peaks without its range";
                const int peak = static_cast<int>(number(attribute(event, "data-peak").value_or("")));
                EXPECT_EQ(panelOf.count(peak), 0u) << "peak " << peak << " drawn twice";
                panelOf[peak] = waterYear;
                const std::string clipped = attribute(event, "data-clipped").value_or("");
                const std::size_t row = static_cast<std::size_t>(peak - 1);
                ASSERT_LT(row, peaks.rows.size());
                for (const std::string name : {"QA", "QB", "QC"}) {
                    const double value = number(peaks.at(row, name + "_cfs"));
                    // The blanks around both strings make this a match of whole words: "QA QC"
                    // becomes " QA QC ", which contains " QA " and " QC " but not " QB ".
                    const bool marked = (" " + clipped + " ").find(" " + name + " ") != std::string::npos;
                    if (marked) {
                        ++clippedValues;
                        EXPECT_LT(value, number(*low)) << "peak " << peak << " " << name;
                    } else {
                        // The slack of one part in a million is for limits that have been written
                        // to the page as text and read back.
                        EXPECT_GE(value, number(*low) * (1 - 1e-6))
                            << "peak " << peak << " " << name << " in " << waterYear;
                        EXPECT_LE(value, number(*high) * (1 + 1e-6)) << "peak " << peak << " " << name;
                    }
                }
            }
        }
        // Equal sizes, together with the checks above that no peak is drawn twice and that each
        // number has a row, mean that every peak of the table is drawn.
        ASSERT_EQ(panelOf.size(), peaks.rows.size());
        for (std::size_t row = 0; row < peaks.rows.size(); ++row)
            EXPECT_EQ(panelOf[static_cast<int>(row + 1)], waterYearOf(peaks.at(row, "peak_date")))
                << "peak " << row + 1;
        // For 250 peaks the bound is 250 / 100 + 3 = 5 in whole numbers, so at most four values
        // may be clipped.
        EXPECT_LT(clippedValues, peaks.rows.size() / 100 + 3);  // a few, not a quarter of the peaks
    }
}

// Each panel's month ticks stand at the first days of its months, across the plot
// from x 62 to 664: a leap year's March and after a day's width later than another's.
TEST_F(KespReportContext, MonthTicksAtTheFirstDaysOfTheMonths) {
    const int days[] = {31, 30, 31, 31, 28, 31, 30, 31, 30, 31, 31, 30};  // October to September
    for (const WorkDir* dir : reports()) {
        const std::string page = dir->read("kesp-report.html");
        std::size_t leap = 0, drawn = 0;
        for (std::string_view panel : pieces(page, "<div class=\"panel\"", "</div>")) {
            // A month tick is an axis path that starts at height 214 and goes down by 4. There are
            // thirteen: the first day of each of the twelve months and the end of September.
            const std::vector<std::string_view> ticks = pieces(panel, "<path class=\"axis\" d=\"M", " 214v4");
            if (ticks.empty()) continue;  // a water year without days
            ASSERT_EQ(ticks.size(), 13u);
            const int wy =
                static_cast<int>(number(attribute(panel.substr(panel.find("<svg")), "data-water-year").value_or("")));
            const bool isLeap = (wy % 4 == 0 && wy % 100 != 0) || wy % 400 == 0;
            leap += isLeap ? 1 : 0;
            ++drawn;
            const int length = isLeap ? 366 : 365;
            int offset = 0;
            for (std::size_t m = 0; m < 13; ++m) {
                const double x = number(ticks[m].substr(std::string_view("<path class=\"axis\" d=\"M").size()));
                // 602 is the width from 62 to 664. The first of March comes after 151 days in a
                // common year, at 62 + 602 * 151 / 365 = 311.05, and after 152 days in a leap
                // year, at 62 + 602 * 152 / 366 = 312.01. The tolerance is what an x rounded to
                // one decimal can be off by, with a hair to spare.
                EXPECT_NEAR(x, 62 + 602.0 * offset / length, 0.0501) << wy << " " << m;
                // Index 4 is February, the fifth month from October, and gains the leap day after
                // its own tick is checked, so only March and the later ticks move.
                if (m < 12) offset += days[m] + (m == 4 && isLeap ? 1 : 0);
            }
        }
        // Makes sure that the leap-year case was really met. A report with fewer than four panels
        // drawn might contain no leap year.
        if (drawn >= 4) {
            EXPECT_GT(leap, 0u);
        }
    }
}

// The lines of a peak meet at its critical time: the recession before it ends where
// the rise begins (where neither end is clipped), and the curve after the peak
// begins where the rise ends.
TEST_F(KespReportContext, ThePeaksLinesMeetAtTheCriticalTime) {
    for (const WorkDir* dir : reports()) {
        const std::string page = dir->read("kesp-report.html");
        std::size_t met = 0;
        for (std::string_view event : pieces(page, "<g class=\"event", "</g>")) {
            const std::string before = between(event, "<path class=\"before\" d=\"M", "\"");
            const std::string rise = between(event, "<path class=\"rise\" d=\"M", "\"");
            const std::string after = between(event, "<path class=\"after\" d=\"M", "h0\"");
            // A peak may lack one of the three lines, and then there is nothing to join. The count
            // at the end shows that not every peak was passed over.
            if (rise.empty() || after.empty() || before.empty()) continue;
            const std::size_t v = rise.find('V');
            ASSERT_NE(v, std::string::npos) << rise;
            // The rise is an upright line, written as its start and the height it goes to. From
            // "100 80V40" come the start "100 80" and the height "40", so the curve after the peak
            // must begin at "100 40": the same x, the new height. Comparing the text demands that
            // all three paths write the shared point with the same rounding.
            const std::string riseFrom = rise.substr(0, v), riseTo = rise.substr(v + 1);
            EXPECT_EQ(after, riseFrom.substr(0, riseFrom.find(' ') + 1) + riseTo) << event;
            if (event.find("data-clipped") == std::string_view::npos) {
                EXPECT_EQ(before.substr(before.find('L') + 1), riseFrom) << event;
                ++met;
            }
        }
        EXPECT_GT(met, 0u);
    }
}

// Text large enough to read, a tooltip for every peak, axis titles with units,
// a link to every panel, and numbers rounded as a hydrologist writes them.
TEST_F(KespReportContext, ThePageIsReadableAndRounded) {
    for (const WorkDir* dir : reports()) {
        const std::string page = dir->read("kesp-report.html");
        // Both marks, this one and the one in the style sheet below, are 11 characters long, so
        // substr(11) begins at the number itself.
        for (std::string_view size : pieces(page, "font-size=\"", "\"")) {
            EXPECT_GE(number(size.substr(11)), 10.0) << size;
        }
        for (std::string_view size : pieces(page, "font-size: ", "px"))
            EXPECT_GE(number(size.substr(11)), 11.0) << size;
        for (std::string_view label : pieces(page, "<text x=", "</text>")) {
            if (label.find("class=\"rech") == std::string_view::npos) continue;
            EXPECT_EQ(attribute(label, "font-size"), "11");
        }
        const Table peaks = readTable(*dir, "kesp-peaks.csv");
        const std::vector<std::string_view> events = pieces(page, "<g class=\"event", "</g>");
        ASSERT_EQ(events.size(), peaks.rows.size());
        for (std::string_view event : events) {
            // The peak's number ties the drawing to its row in the table, which gives the date
            // that the tooltip has to show.
            const int peak = static_cast<int>(number(attribute(event, "data-peak").value_or("")));
            const std::string title = between(event, "<title>", "</title>");
            EXPECT_TRUE(title.starts_with("Peak " + std::to_string(peak) + ", " +
                                          peaks.at(static_cast<std::size_t>(peak - 1), "peak_date") + ": QP "))
                << title;
            for (const char* value : {", QA ", ", QB ", ", QC ", ", DELQ ", "; RECH "})
                EXPECT_NE(title.find(value), std::string::npos) << title;
        }
        const std::vector<std::string_view> panels = pieces(page, "<div class=\"panel\"", "</div>");
        EXPECT_FALSE(panels.empty());
        // A piece begins with the panel's own div, so its first tag holds the id that the links on
        // the page must point to. A panel without daily values says so and is excused from the
        // axis title.
        for (std::string_view panel : panels) {
            const std::string id = attribute(panel, "id").value_or("");
            if (panel.find("no daily values") == std::string_view::npos) {
                EXPECT_NE(panel.find(">Flow, cfs</text>"), std::string_view::npos) << id;
            }
            EXPECT_NE(page.find("<a href=\"#" + id + "\">"), std::string::npos) << id;
        }
        EXPECT_NE(page.find("the recession after the peak lies below the one before it"), std::string::npos);
        // Shown numbers: two decimals at most (inches, ratios, days) or three
        // significant digits (flows); the filter's constant a has four decimals.
        std::vector<std::string_view> shown = pieces(page, "<title>", "</title>");
        for (const char* open : {"<td>", "<li class=\"caution\">"})
            for (std::string_view text : pieces(page, open, "<")) shown.push_back(text);
        // Cutting at the first '>' drops the tag with its coordinates and sizes, which are numbers
        // the reader does not see and which follow no rule of rounding.
        for (std::string_view text : pieces(page, "<text ", "</text>")) shown.push_back(text.substr(text.find('>')));
        for (std::string_view text : shown) {
            if (text.find("BFImax") != std::string_view::npos) continue;
            for (std::size_t at = 0; at < text.size();) {
                const std::size_t start = text.find_first_of("0123456789", at);
                if (start == std::string_view::npos) break;
                std::size_t end = text.find_first_not_of("0123456789.", start);
                if (end == std::string_view::npos) end = text.size();
                const std::string_view token = text.substr(start, end - start);
                const std::size_t point = token.find('.');
                const std::size_t decimals = point == std::string_view::npos ? 0 : token.size() - point - 1;
                std::string digits;
                for (char c : token)
                    if (c != '.') digits += c;
                // Significant digits are counted from the first digit that is not zero. "0.0123"
                // has four decimals but three such digits and passes; "12.345" has three decimals
                // and five digits and fails. For a number of zeros alone the search finds nothing,
                // and the minimum turns that into a count of 0.
                const std::size_t significant = digits.size() - std::min(digits.find_first_not_of('0'), digits.size());
                EXPECT_TRUE(decimals <= 2 || significant <= 3) << token << " in " << text;
                at = end;
            }
        }
    }
}

// The runoff and base flow of each water year are the flows of its days over the area.
TEST_F(KespReportContext, RunoffAndBaseFlowAreTheDaysOverTheArea) {
    for (const WorkDir* dir : reports()) {
        const Table days = readTable(*dir, "kesp-days.csv"), years = readTable(*dir, "kesp-water-years.csv");
        const Table summary = readTable(*dir, "kesp-summary.csv");
        const double area = number(summary.at(0, "drainage_area_sq_mi"));
        // For each water year, the sum of the daily flows and the sum of the daily base flows, in
        // that order.
        std::map<int, std::pair<double, double>> sums;
        std::map<int, int> counted;
        double flow = 0, base = 0;
        for (std::size_t row = 0; row < days.rows.size(); ++row) {
            if (days.at(row, "flow_cfs").empty()) {
                EXPECT_EQ(days.at(row, "baseflow_cfs"), "");
                continue;
            }
            const int wy = waterYearOf(days.at(row, "date"));
            sums[wy].first += number(days.at(row, "flow_cfs"));
            sums[wy].second += number(days.at(row, "baseflow_cfs"));
            ++counted[wy];
            flow += number(days.at(row, "flow_cfs"));
            base += number(days.at(row, "baseflow_cfs"));
            EXPECT_LE(number(days.at(row, "baseflow_cfs")), number(days.at(row, "flow_cfs")));
        }
        for (std::size_t row = 0; row < years.rows.size(); ++row) {
            const int wy = static_cast<int>(number(years.at(row, "water_year")));
            if (years.at(row, "runoff_in").empty()) continue;  // a year without every day
            // The factor turns one cfs flowing for a day off one square mile into inches: 86,400
            // cubic feet times 12, over 27,878,400 square feet, is 0.0371901. The tolerance is
            // relative, so wet and dry years are held to the same standard.
            EXPECT_NEAR(number(years.at(row, "runoff_in")), sums[wy].first * 0.0371901 / area,
                        1e-6 * number(years.at(row, "runoff_in")));
            EXPECT_NEAR(number(years.at(row, "baseflow_in")), sums[wy].second * 0.0371901 / area,
                        1e-5 * number(years.at(row, "baseflow_in")));
            if (!years.at(row, "recharge_to_runoff").empty()) {
                EXPECT_NEAR(number(years.at(row, "recharge_to_runoff")),
                            number(years.at(row, "recharge_in")) / number(years.at(row, "runoff_in")), 1e-5);
            }
        }
        // The index is taken over all the days with data, including those of water years that are
        // incomplete and have no runoff of their own.
        EXPECT_NEAR(number(summary.at(0, "baseflow_index")), base / flow, 1e-5);
        EXPECT_EQ(summary.at(0, "bfi_max"), "0.8");
    }
}

// The station as the record's comment line names it, and the days it marks.
TEST_F(KespReportContext, TheRecordsStationAndQualifiedDays) {
    const fs::path data = sharedDir("data");
    if (data.empty()) GTEST_SKIP() << "no ../shared/data";
    for (const RecordRun& run : kRecordRuns) {
        if (run.record == nullptr) continue;
        SCOPED_TRACE(run.name);
        const WorkDir* dir = report(run.name);
        const std::vector<std::string> record = lines(readFile(data / run.record));
        // "# station NUMBER NAME", and the qualifiers of the days of the period.
        const std::string comment = record[0].substr(std::string("# station ").size());
        // The number ends at the first blank and the name is all that follows, blanks included.
        // Both are compared as text, so the leading zeros of a station number must survive.
        const std::string stationNumber = comment.substr(0, comment.find(' '));
        const std::string stationName = comment.substr(comment.find(' ') + 1);
        const Table summary = readTable(*dir, "kesp-summary.csv");
        EXPECT_EQ(summary.at(0, "station_number"), stationNumber);
        EXPECT_EQ(summary.at(0, "station_name"), stationName);
        EXPECT_NE(
            dir->read("kesp-report.html").find("<title>Ground-water recharge, " + stationNumber + " " + stationName),
            std::string::npos);
        const int first = static_cast<int>(number(summary.at(0, "first_year")));
        const int last = static_cast<int>(number(summary.at(0, "last_year")));
        long provisional = 0, estimated = 0;
        for (const std::string& line : record) {
            // In a row of daily data, field 0 is "XX", field 2 the date, field 3 the flow and
            // field 4 the qualifiers. Comment and heading lines fail the test below, as do days
            // without a flow.
            std::vector<std::string> f(1);  // the tab-separated fields
            for (char c : line) {
                if (c == '\t') {
                    f.emplace_back();
                } else {
                    f.back() += c;
                }
            }
            if (f.size() < 5 || f[0] != "XX" || f[3].empty()) continue;
            const int year = static_cast<int>(number(f[2].substr(0, 4)));
            if (year < first || year > last) continue;
            // Each comparison adds 0 or 1. A day marked "P:e" is provisional and estimated at once
            // and adds to both counts; "A:e" adds only to the second.
            provisional += f[4] == "P" || f[4].starts_with("P:");
            estimated += f[4] == "e" || f[4].ends_with(":e");
        }
        EXPECT_EQ(number(summary.at(0, "provisional_days")), provisional);
        EXPECT_EQ(number(summary.at(0, "estimated_days")), estimated);
        const Table cautions = readTable(*dir, "kesp-cautions.csv");
        long marked = 0;
        for (std::size_t row = 0; row < cautions.rows.size(); ++row)
            if (cautions.at(row, "caution") == "provisional_or_estimated")
                marked += static_cast<long>(number(cautions.at(row, "days")));
        // A day with both marks is in both counts but need not be listed twice among the cautions,
        // so their sum would ask too much. The larger of the two is the least that the cautions
        // must cover.
        EXPECT_GE(marked, std::max(provisional, estimated));
    }
}

// The cautions that the real records give: years whose recharge exceeds their
// streamflow (yahara, calendar year 2002 and water year 2003), and a year of
// monthly means repeated day by day (frbroad, 1902).
TEST_F(KespReportContext, TheRealRecordsCautions) {
    const WorkDir* yahara = report("yahara");
    const WorkDir* frbroad = report("frbroad");
    if (yahara == nullptr || frbroad == nullptr) GTEST_SKIP() << "no ../shared/data";
    const Table cautions = readTable(*yahara, "kesp-cautions.csv");
    std::vector<std::string> years;
    for (std::size_t row = 0; row < cautions.rows.size(); ++row) {
        // The prefix takes in both kinds of this caution, for water years and for calendar years.
        // They are collected in file order, so the comparison below checks their order as well.
        if (!cautions.at(row, "caution").starts_with("recharge_exceeds_runoff")) continue;
        years.push_back(cautions.at(row, "caution") + " " + cautions.at(row, "first_date"));
        EXPECT_GT(number(cautions.at(row, "recharge_in")), number(cautions.at(row, "runoff_in")));
    }
    EXPECT_EQ(years, (std::vector<std::string>{"recharge_exceeds_runoff_water_year 2002-10-01",
                                               "recharge_exceeds_runoff_calendar_year 2002-01-01"}));
    const std::string page = yahara->read("kesp-report.html");
    EXPECT_NE(page.find("calendar year 2002</a> (3.90 in against 3.80 in)"), std::string::npos);
    const std::string frbroadCautions = frbroad->read("kesp-cautions.csv");
    // This searches the raw file, not split lines, so the CSV's line ending is part of the text.
    // The water year stands after the number of days: December 1902 already belongs to 1903.
    for (const char* run : {"same_flow,1902-01-01,1902-01-31,31,1902,,,,2840,\r\n",
                            "same_flow,1902-12-01,1902-12-31,31,1903,,,,2340,\r\n"})
        EXPECT_NE(frbroadCautions.find(run), std::string::npos) << run;
    // Negative recharge: counted and summed as the peaks give it.
    for (const WorkDir* dir : {yahara, frbroad}) {
        const Table peaks = readTable(*dir, "kesp-peaks.csv"), summary = readTable(*dir, "kesp-summary.csv");
        long count = 0;
        double sum = 0;
        for (std::size_t row = 0; row < peaks.rows.size(); ++row)
            if (number(peaks.at(row, "RECH_in")) < 0) ++count, sum += number(peaks.at(row, "RECH_in"));
        EXPECT_EQ(number(summary.at(0, "negative_recharge_peaks")), count);
        EXPECT_NEAR(number(summary.at(0, "negative_recharge_in")), sum, 1e-4);
        // Without a negative recharge in the record, the two checks above would only compare
        // zeros.
        EXPECT_GT(count, 0);
    }
}

// The example record given a station line, runs of identical flow and qualifiers:
// the tables say so, line for line.
TEST(KespReport, StationQualifiersAndRunsOfTheRecord) {
    WorkDir dir;
    ASSERT_EQ(std::system(("'" KESP_EXAMPLE_GENERATOR "' '" + dir.path().string() + "'").c_str()), 0);
    std::string record = "# station 00000001 Synthetic creek near Nowhere\n" + dir.read("Indian.txt");
    // Replaces all that follows the date on its line, the flow and its old qualifier, with the new
    // pair. The tabs around the date tie the match to the date field; the 2 in the offset is for
    // those two tabs.
    auto set = [&](const std::string& date, const char* flow, const char* code) {
        const std::size_t at = record.find("\t" + date + "\t");
        ASSERT_NE(at, std::string::npos) << date;
        const std::size_t start = at + date.size() + 2, end = record.find('\n', start);
        record.replace(start, end - start, std::string(flow) + "\t" + code);
    };
    // These days give the totals checked below. Six March days and the two marked "P:e" make 8
    // estimated; the two of May 1995 and the same two "P:e" days make 4 provisional. The last pair
    // lies on either side of 1 October, so it is one caution under 2009 while the page links to
    // water years 2009 and 2010.
    for (const char* day : {"1990-03-01", "1990-03-02", "1990-03-03", "1990-03-04", "1990-03-05", "1990-03-06"})
        set(day, "123.25", "A:e");
    set("1995-05-01", "20.5", "P");
    set("1995-05-02", "21.5", "P");
    set("2009-09-30", "11.5", "P:e");
    set("2009-10-01", "12.5", "P:e");
    // The record is changed before kesp runs, so the peak file belongs to the new flows. Changed
    // afterwards, the report would be refused.
    dir.write("Indian.txt", record);
    ASSERT_EQ(runKesp(dir, dir.read("answers.txt")).status, 0);
    ASSERT_EQ(runReport(dir.path(), {}).status, 0);
    const Table summary = readTable(dir, "kesp-summary.csv");
    EXPECT_EQ(summary.at(0, "station"), "Indian.txt");
    EXPECT_EQ(summary.at(0, "station_number"), "00000001");
    EXPECT_EQ(summary.at(0, "station_name"), "Synthetic creek near Nowhere");
    EXPECT_EQ(summary.at(0, "provisional_days"), "4");
    EXPECT_EQ(summary.at(0, "estimated_days"), "8");
    EXPECT_EQ(summary.at(0, "same_flow_runs"), "1");
    EXPECT_EQ(summary.at(0, "same_flow_days"), "6");
    std::string rows;
    for (const std::string& line : lines(dir.read("kesp-cautions.csv")))
        if (line.starts_with("same_flow") || line.starts_with("provisional")) rows += line + "\n";
    EXPECT_EQ(rows,
              "same_flow,1990-03-01,1990-03-06,6,1990,,,,123.25,\n"
              "provisional_or_estimated,1990-03-01,1990-03-06,6,1990,,,,,e\n"
              "provisional_or_estimated,1995-05-01,1995-05-02,2,1995,,,,,P\n"
              "provisional_or_estimated,2009-09-30,2009-10-01,2,2009,,,,,P:e\n");
    const std::string page = dir.read("kesp-report.html");
    EXPECT_NE(page.find("<title>Ground-water recharge, 00000001 Synthetic creek near Nowhere, 1982-2010</title>"),
              std::string::npos);
    EXPECT_NE(page.find("in water years <a href=\"#wy-1990\">1990</a>, <a href=\"#wy-1995\">1995</a>, "
                        "<a href=\"#wy-2009\">2009</a>, <a href=\"#wy-2010\">2010</a>: "),
              std::string::npos);
}

// --bfi-max changes the base flow and nothing of the method.
TEST(KespReport, BfiMaxChangesTheBaseFlowAlone) {
    WorkDir dir;
    ASSERT_EQ(std::system(("'" KESP_EXAMPLE_GENERATOR "' '" + dir.path().string() + "'").c_str()), 0);
    ASSERT_EQ(runKesp(dir, dir.read("answers.txt")).status, 0);
    ASSERT_EQ(runReport(dir.path(), {}).status, 0);
    // Kept in memory because the second report writes over the same files. The peaks and months
    // must come back byte for byte, while the summary is compared by column, as part of it is
    // meant to change.
    const std::string peaks = dir.read("kesp-peaks.csv"), months = dir.read("kesp-months.csv");
    const Table before = readTable(dir, "kesp-summary.csv");
    ASSERT_EQ(runReport(dir.path(), {"--bfi-max", "0.5"}).status, 0);
    EXPECT_EQ(dir.read("kesp-peaks.csv"), peaks);
    EXPECT_EQ(dir.read("kesp-months.csv"), months);
    const Table after = readTable(dir, "kesp-summary.csv");
    EXPECT_EQ(after.at(0, "bfi_max"), "0.5");
    EXPECT_LT(number(after.at(0, "baseflow_index")), number(before.at(0, "baseflow_index")));
    EXPECT_EQ(after.at(0, "mean_runoff_in_per_year"), before.at(0, "mean_runoff_in_per_year"));
}

}  // namespace
}  // namespace kesp::e2e
