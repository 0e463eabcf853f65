// kesp-report through the real programs: kesp runs, then kesp-report writes the
// run's tables and page, which must agree with kesp's own files.
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

#include "e2e/e2e_support.h"

#ifdef KESP_HAVE_LIBXML2
#include <libxml/parser.h>
#include <libxml/tree.h>
#endif

namespace kesp::e2e {
namespace {

const char* const kWritten[] = {"kesp-peaks.csv",       "kesp-days.csv",    "kesp-months.csv", "kesp-quarters.csv",
                                "kesp-water-years.csv", "kesp-summary.csv", "kesp-report.html"};

// Runs kesp-report with `arguments` (each quoted) from the directory `from`.
RunResult runReport(const fs::path& from, const std::vector<std::string>& arguments) {
    WorkDir io;
    std::string command = "cd '" + from.string() + "' && '" KESP_REPORT_BINARY "'";
    for (const std::string& a : arguments) command += " '" + a + "'";
    command += " < /dev/null > '" + (io.path() / "out").string() + "' 2> '" + (io.path() / "err").string() + "'";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, io.read("out"), io.read("err")};
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
        at = end + 1;
    }
    return out;
}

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
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(std::strtof(csv.c_str(), nullptr)));
    return std::strtod(text, nullptr);
}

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
    struct Column {
        int start, width, csv, decimals;  // decimals -1: a whole number
    };
    const Column columns[] = {{0, 5, 2, -1},  {5, 5, 3, -1},  {10, 5, 4, -1}, {15, 8, 5, 2},  {23, 8, 6, 2},
                              {31, 7, 7, 1},  {38, 7, 8, 3},  {45, 7, 9, 3},  {52, 7, 10, 3}, {59, 8, 11, 3},
                              {67, 7, 12, 3}, {74, 7, 13, 3}, {81, 6, 14, -1}, {87, 4, 15, -1}};
    for (std::size_t r = 1; r < csv.size() && 12 + r < peakFile.size(); ++r) {
        const std::string& row = peakFile[12 + r];
        const std::vector<std::string> values = fields(csv[r]);
        EXPECT_EQ(values.size(), 18u);
        EXPECT_EQ(values[0], std::to_string(r));
        for (const Column& c : columns) {
            const std::string field = row.substr(c.start, c.width);
            if (field.find_first_not_of('*') == std::string::npos) {
                ++a.asterisks;
                continue;
            }
            if (c.decimals < 0) {
                EXPECT_EQ(std::stol(field), std::stol(values[c.csv])) << "row " << r << " at " << c.start;
            } else {
                EXPECT_EQ(std::strtod(field.c_str(), nullptr), asShown(values[c.csv], c.decimals))
                    << "row " << r << " at column " << c.start + 1 << ": " << field << " against " << values[c.csv];
            }
        }
        ++a.rows;
    }
    return a;
}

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
            if (c == ',') cells.emplace_back(); else cells.back().push_back(c);
        }
        return cells;
    };
    const std::vector<std::string> days = lines(dir.read("kesp-days.csv"));
    ASSERT_FALSE(days.empty());
    EXPECT_EQ(days[0], "date,day,flow_cfs,recession_day");
    std::vector<std::string> dateOfDay{""};
    for (std::size_t i = 1; i < days.size(); ++i) {
        const std::vector<std::string> cells = split(days[i]);
        ASSERT_EQ(cells.size(), 4u) << days[i];
        EXPECT_EQ(cells[1].empty(), cells[2].empty()) << days[i];
        if (cells[1].empty()) continue;
        EXPECT_EQ(cells[1], std::to_string(dateOfDay.size())) << days[i];
        dateOfDay.push_back(cells[0]);
    }
    const std::vector<std::string> peaks = lines(dir.read("kesp-peaks.csv"));
    for (std::size_t i = 1; i < peaks.size(); ++i) {
        const std::vector<std::string> p = split(peaks[i]);
        ASSERT_EQ(p.size(), 18u);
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
    xmlDocPtr doc = xmlReadMemory(page.data(), static_cast<int>(page.size()), "kesp-report.html", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    ASSERT_NE(doc, nullptr) << "kesp-report.html is not well-formed";
    std::size_t svgs = 0;
    std::vector<xmlNodePtr> todo{xmlDocGetRootElement(doc)};
    while (!todo.empty()) {
        xmlNodePtr node = todo.back();
        todo.pop_back();
        for (; node != nullptr; node = node->next) {
            if (node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>("svg")) == 0) ++svgs;
            if (node->children != nullptr) todo.push_back(node->children);
        }
    }
    xmlFreeDoc(doc);
    EXPECT_GE(svgs, panels + 2);  // the whole period, the panels, the bars
}
#endif

struct RunOf {
    const char* what;
    const char* record;  // from ../shared/data, or nullptr for the example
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
            if (data.empty()) continue;
            for (const char* name : {run.record, "station.txt", "index.txt"}) fs::copy_file(data / name, dir.path() / name);
            answers = run.answers;
        }
        ASSERT_EQ(runKesp(dir, answers).status, 0);
        const std::vector<std::string> before = dir.names();
        WorkDir elsewhere;
        const RunResult report = runReport(elsewhere.path(), {dir.path().string()});
        ASSERT_EQ(report.status, 0) << report.errors;
        // The example's dry summer of 1988: its zero flows taken as 0.01 cfs, as the run took them, with a word.
        EXPECT_EQ(report.errors, run.record != nullptr ? ""
                                                       : "kesp-report: warning: the period has days of zero flow, taken as "
                                                         "0.01 cfs as kesp takes them unless told otherwise; if the run "
                                                         "was given another flow, give it with --zero-flow\n");
        std::string expected;
        for (const char* name : kWritten) expected += "wrote " + (dir.path() / name).string() + "\n";
        EXPECT_EQ(report.console, expected);
        // Nothing else in the directory changed.
        std::vector<std::string> after = dir.names();
        for (const char* name : kWritten) after.erase(std::find(after.begin(), after.end(), name));
        EXPECT_EQ(after, before);
        const Agreement a = expectPeaksAgree(dir);
        EXPECT_GT(a.rows, 0u);
        expectDaysJoinPeaks(dir);
        if (std::string(run.what) == "frbroad") {
            EXPECT_GT(a.asterisks, 1000u);  // flows of 1,000 cfs and more
        }
        expectNoMarkers(dir);
        const std::string page = dir.read("kesp-report.html");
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
    ASSERT_EQ(months.size(), 6u);
    EXPECT_EQ(months[5], "2012,,,,,,,,,,,,,");
    EXPECT_EQ(lines(dir.read("kesp-quarters.csv"))[5], "2012,,,,,");
    EXPECT_EQ(lines(dir.read("kesp-water-years.csv")).back(), "2012,2011-10-01,2012-09-30,");
    const std::vector<std::string> summary = lines(dir.read("kesp-summary.csv"));
    EXPECT_TRUE(summary[1].ends_with(",,false")) << summary[1];
    expectNoMarkers(dir);
    EXPECT_NE(dir.read("kesp-report.html").find("class=\"incomplete\""), std::string::npos);
}

// A peak file that the record does not give is refused, and nothing is written.
TEST(KespReport, RefusesAPeakFileTheRecordDoesNotGive) {
    WorkDir base;
    ASSERT_EQ(std::system(("'" KESP_EXAMPLE_GENERATOR "' '" + base.path().string() + "'").c_str()), 0);
    struct Change {
        const char* what;
        std::string answers;          // the run of kesp
        std::function<void(WorkDir&)> after;
        std::vector<std::string> arguments;
        std::string error;            // standard error, or empty for success
    };
    const std::string kMayBe = ": the peak file may be another run's, or the record may have changed, or the run set "
                               "its zero flows to a typed value: give it with --zero-flow\n";
    const std::string answers = base.read("answers.txt");
    const std::string typedZero = "Indian.txt\n1982\n2010\nn\n2\ny\ny\n\n";
    auto changeLine = [](WorkDir& d, std::size_t line, std::size_t column, char c) {
        std::string text = d.read("kesppek.txt");
        std::size_t at = 0;
        for (std::size_t i = 1; i < line; ++i) at = text.find('\n', at) + 1;
        text[at + column] = c;
        d.write("kesppek.txt", text);
    };
    const Change changes[] = {
        {"a digit of a row", answers, [&](WorkDir& d) { changeLine(d, 20, 4, '9'); }, {},
         "kesp-report: kesppek.txt, line 20: TP (columns 1-5) is \"  119\", but Indian.txt gives \"  115\"" + kMayBe},
        {"another recession index", answers, [&](WorkDir& d) { changeLine(d, 9, 7, '6'); }, {},
         "kesp-report: kesppek.txt, line 10: \" CRITICAL TIME =    9.690880    \" differs from what Indian.txt gives "
         "(\" CRITICAL TIME =    13.97888    \")" + kMayBe},
        {"a changed record", answers,
         [](WorkDir& d) {
             std::string record = d.read("Indian.txt");
             record.replace(record.find("1995-05-05\t") + 11, 1, "7");
             d.write("Indian.txt", record);
         },
         {}, "kesp-report: kesppek.txt, line 266: TE (columns 11-15) is \" 4877\", but Indian.txt gives \" 4872\"" + kMayBe},
        {"a zero flow typed in the run", typedZero, nullptr, {},
         "kesp-report: kesppek.txt, line 142: TP (columns 1-5) is \" 2420\", but Indian.txt gives \" 2423\"" + kMayBe},
        {"another drainage area", answers,
         [](WorkDir& d) {
             std::string station = d.read("station.txt");
             station.replace(station.find("    55.4"), 8, "    55.5");
             d.write("station.txt", station);
         },
         {},
         "kesp-report: kesppek.txt, line 17: RECH (columns 75-81) is \"  0.101\", but Indian.txt gives \"  0.100\": only "
         "the recharge differs, so the drainage area in station.txt (55.5 square miles) is likely not the run's\n"},
        {"the zero flow given", typedZero, nullptr, {"--zero-flow", "2"}, ""},
        {"no peak file", answers, [](WorkDir& d) { fs::remove(d.path() / "kesppek.txt"); }, {},
         "kesp-report: kesppek.txt: the file does not exist (run kesp first)\n"},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        WorkDir dir;
        for (const char* name : {"Indian.txt", "station.txt", "index.txt"}) fs::copy_file(base.path() / name, dir.path() / name);
        ASSERT_EQ(runKesp(dir, c.answers).status, 0);
        if (c.after) c.after(dir);
        const RunResult r = runReport(dir.path(), c.arguments);
        if (c.error.empty()) {
            EXPECT_EQ(r.status, 0) << r.errors;
            continue;
        }
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.errors, c.error);
        for (const char* name : kWritten) EXPECT_FALSE(dir.has(name)) << name;
    }
}

TEST(KespReport, CommandLine) {
    WorkDir dir;
    RunResult r = runReport(dir.path(), {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.console.starts_with("usage: kesp-report [DIR] [--zero-flow VALUE]\n"));
    r = runReport(dir.path(), {"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.console, "kesp-report 1.0\n");
    const std::pair<std::vector<std::string>, std::string> wrong[] = {
        {{"--colour"}, "kesp-report: unknown option --colour\n"},
        {{"a", "b"}, "kesp-report: one directory at most\n"},
        {{"--zero-flow"}, "kesp-report: --zero-flow needs a value\n"},
        {{"--zero-flow", "abc"}, "kesp-report: --zero-flow takes a number of cfs, not \"abc\"\n"},
        {{"--zero-flow", "0"}, "kesp-report: --zero-flow must be greater than zero, as kesp requires\n"},
        {{"--zero-flow", "-1"}, "kesp-report: --zero-flow must be greater than zero, as kesp requires\n"},
    };
    for (const auto& [arguments, error] : wrong) {
        r = runReport(dir.path(), arguments);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.errors, error + "usage: kesp-report [DIR] [--zero-flow VALUE]\n");
    }
}

}  // namespace
}  // namespace kesp::e2e
