// kesp-import run as a program: records brought in and then run by kesp, the
// reports compared with those of the same flows in a daily-values file; the
// real records of ../shared/data; inputs it refuses, with nothing written.
#include "e2e/e2e_support.h"
#include "expected_texts.h"

namespace kesp::e2e {
namespace {

// Runs kesp-import in `dir` with `arguments`, each passed as it is.
RunResult runImport(const WorkDir& dir, const std::vector<std::string>& arguments) {
    // The captured streams go into a directory of their own, so the tests that compare dir.names()
    // before and after a run see the program's files alone.
    WorkDir io;
    // Single quotes hand an argument to the program unsplit, tabs and parentheses included; an
    // argument or path must therefore not hold a single quote itself. KESP_IMPORT_BINARY is joined
    // in as a string literal at compile time.
    std::string command = "cd '" + dir.path().string() + "' && '" KESP_IMPORT_BINARY "'";
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    // Standard input is /dev/null, so a read from it meets the end at once instead of holding up
    // the test.
    command += " < /dev/null > '" + (io.path() / "out").string() + "' 2> '" + (io.path() / "errors").string() + "'";
    const int raw = std::system(command.c_str());
    RunResult result;
    // system() gives a wait status, not an exit code. Where the shell did not exit normally the
    // result is -1, which matches no status the tests expect.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.console = io.read("out");
    result.errors = io.read("errors");
    return result;
}

// Splits at LF only: a CR stays at the end of its line, so CR LF against LF shows as a difference.
// A last line with or without its LF gives the same list.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
}

// Where two texts part, line by line: empty when they are the same.
std::string firstDifference(const std::string& expected, const std::string& actual) {
    if (expected == actual) return "";
    const std::vector<std::string> a = lines(expected), b = lines(actual);
    // Runs to the end of the longer text, the shorter one standing as "(no line)" from where it
    // stops, so a cut-off or overlong file is reported at its first extra line.
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string x = i < a.size() ? a[i] : "(no line)", y = i < b.size() ? b[i] : "(no line)";
        if (x != y) return "line " + std::to_string(i + 1) + ": expected \"" + x + "\", written \"" + y + "\"";
    }
    // Reached when the texts differ though their lines agree, as "a\nb" and "a\nb\n" do: getline
    // gives a and b for both, and what differs is the LF at the very end.
    return "the line ends differ";
}

// Empty fields between tabs are kept, but an empty one after the last tab is not:
// "XX\t1\t2000-01-01\t\t" gives four fields, the fourth empty, and no fifth.
std::vector<std::string> tabFields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    return fields;
}

// These names are read from each run's directory after the run, so a comparison must come before
// another run there replaces the reports or adds to the summary.
const char* const kResultFiles[] = {"kesppek.txt", "kespmon.txt", "kespqrt.txt", "kespWY.txt", "kespsum.txt"};

// The console and the five result files of two runs, byte for byte.
void expectSameRuns(const WorkDir& a, const RunResult& runA, const WorkDir& b, const RunResult& runB) {
    // EXPECT rather than ASSERT throughout, so one call reports each of the parts that differ and
    // not just the first.
    EXPECT_EQ(runA.status, runB.status);
    EXPECT_EQ(firstDifference(runA.console, runB.console), "");
    EXPECT_EQ(runA.errors, runB.errors);
    for (const char* file : kResultFiles) EXPECT_EQ(firstDifference(a.read(file), b.read(file)), "") << file;
}

// Ten heading lines, nine of filler and the column names, the same depth as the station.txt that
// kesp-import makes; the table's own lines start at the eleventh.
std::string tableHeader() {
    std::string text;
    for (int i = 1; i <= 9; ++i) text += "header line " + std::to_string(i) + "\r\n";
    return text + "FILE NAME   VALUE\r\n";
}

// copy_file without options throws if the source is missing or the target is already there, so a
// name can be copied into a directory once.
void copyFromData(const fs::path& data, const WorkDir& dir, std::initializer_list<const char*> names) {
    for (const char* name : names) fs::copy_file(data / name, dir.path() / name);
}

// ---- The record with words for flows ----

TEST(ImportRealRecord, TheIceDaysOfWbdelawBecomeDaysWithoutDataAndKespRunsOn) {
    const fs::path data = sharedDir("data");
    if (data.empty()) GTEST_SKIP() << "no ../shared/data beside the project";
    WorkDir dir;
    // The input is named by its path in the shared data while the program runs inside dir, so the
    // output of the same file name lands in dir and the original stays as it is.
    const auto imported = runImport(dir, {(data / "wbdelaw.txt").string()});
    ASSERT_EQ(imported.status, 0) << imported.errors;
    // Both end days count: 2006-09-18 to 2007-09-18 is 365 days apart, hence 366 lines. The days
    // without a flow are among them, 46 with a word and 1 empty making the 47.
    EXPECT_EQ(imported.console, "wrote wbdelaw.txt: 366 days, 2006-09-18 to 2007-09-18\n");
    EXPECT_EQ(imported.errors, "kesp-import: 47 days without a flow: Ice 46, empty 1; first 2007-01-27\n");

    // Line by line: the date and the flow of the original, empty where it held a word.
    const std::vector<std::string> original = lines(readFile(data / "wbdelaw.txt"));
    const std::vector<std::string> written = lines(dir.read("wbdelaw.txt"));
    // Gives the index of the column-name line. The two files carry different numbers of comment
    // lines above it, so each is searched for its own.
    auto heading = [](const std::vector<std::string>& all) {
        return std::find_if(all.begin(), all.end(), [](const std::string& l) { return l.starts_with("agency"); }) -
               all.begin();
    };
    // Two lines on from the column names: past them and past the line of field widths, to the
    // first day.
    const auto from = heading(original) + 2, to = heading(written) + 2;
    // An assertion, because the loop uses one index for both lists and would run past the end of
    // the shorter one.
    ASSERT_EQ(original.size() - static_cast<size_t>(from), written.size() - static_cast<size_t>(to));
    int words = 0;
    for (size_t i = 0; i + static_cast<size_t>(from) < original.size(); ++i) {
        const auto was = tabFields(original[i + static_cast<size_t>(from)]);
        const auto is = tabFields(written[i + static_cast<size_t>(to)]);
        ASSERT_EQ(is.size(), 4u) << written[i + static_cast<size_t>(to)];  // the empty code field ends the line
        EXPECT_EQ(is[2], was[2]);
        const bool word = was[3] == "Ice";
        words += word;
        // The flows are compared as text, so a value that came through as an equal number with
        // other digits would fail. The day that was empty from the start passes here too, without
        // counting as a word.
        EXPECT_EQ(is[3], word ? "" : was[3]) << was[2];
    }
    EXPECT_EQ(words, 46);

    // The whole record: kesp reads past line 137, and the ice days inside the period are a break.
    copyFromData(data, dir, {"station.txt", "index.txt"});
    const auto whole = runKesp(dir, "wbdelaw.txt\n2006\n2007\n\n");
    EXPECT_EQ(whole.status, 1);
    // The break runs over 5 days of January, 28 of February and 13 of March, 46 in all. Status 1
    // marks a run that ends without results, where the refused inputs further down give 2.
    EXPECT_EQ(whole.errors,
              "kesp: no results: the record has no data from 2007-01-27 to 2007-03-13 (its data resume on 2007-03-14), "
              "inside the period 2006-2007: choose years that the table shows complete\n");
    // X marks a month that is not complete. September is marked in both years because the record
    // starts on 18 September 2006 and stops on 18 September 2007; January to March 2007 are marked
    // for the break.
    EXPECT_NE(whole.console.find(crlf({"  2006   X X X X X X X X X . . .", "  2007   X X X . . . . . X X X X"})),
              std::string::npos)
        << whole.console;
    EXPECT_TRUE(whole.console.ends_with(crlf({" END IN WHICH YEAR? "}) + test::kBreakBox + test::kClosing));

    // 2006 alone runs as on the original with the ice days left empty by hand.
    const auto run = runKesp(dir, "wbdelaw.txt\n2006\n2006\ny\ny\ny\ny\n");
    WorkDir mended;
    copyFromData(data, mended, {"station.txt", "index.txt"});
    std::string text = readFile(data / "wbdelaw.txt");
    // Each pass removes one word, so the search from the start comes to an end. Both tabs are put
    // back: with one fewer, the code field would move into the flow column.
    for (size_t at; (at = text.find("\tIce\t")) != std::string::npos;) text.replace(at, 5, "\t\t");
    mended.write("wbdelaw.txt", text);
    const auto byHand = runKesp(mended, "wbdelaw.txt\n2006\n2006\ny\ny\ny\ny\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    expectSameRuns(dir, run, mended, byHand);
    // A single line, though kesp ran twice in dir: the run over 2006-2007 that ended with status 1
    // added nothing to the summary. 2006 counts as incomplete because its data begin in September.
    EXPECT_EQ(dir.read("kespsum.txt"), "wbdelaw.txt  332.00  2006-2006 *** record is not complete *** \r\n");
}

// ---- A table made here ----

// One cycle of the synthetic record: a peak and its recession, in m3/s as the
// table writes them and in cfs as the import is to write them (worked out apart,
// in decimal arithmetic, with the significant digits of each, at least two).
struct Flow {
    // Kept as text because trailing zeros count as digits: 12.50 has four, so 441.43 cfs becomes
    // 441.4, while 6.1 has two, so 215.4 becomes 220.
    const char* m3s;
    const char* cfs;
};
// Fifteen falling flows, repeated without a gap, so every fifteenth day is a peak. The first entry
// must stay the peak, since syntheticTable knows a peak by that entry's address.
const Flow kCycle[] = {{"12.50", "441.4"}, {"6.1", "220"},   {"4.20", "148"},  {"3.3", "120"},   {"2.8", "99"},
                       {"2.45", "86.5"},   {"2.2", "78"},    {"2.0", "71"},    {"1.85", "65.3"}, {"1.72", "60.7"},
                       {"1.61", "56.9"},   {"1.52", "53.7"}, {"1.44", "50.9"}, {"1.37", "48.4"}, {"1.31", "46.3"}};

struct SyntheticDay {
    int year, month, day;
    bool missing;  // NA in the table
    // Points into kCycle and is set for missing days as well, so test `missing` before using the
    // flow.
    const Flow* flow;
};

// 365 + 365 + 366 = 1096 days, February gaining its 29th in 1992. The counter n runs on across
// months, years and the missing days, so the cycle never restarts. The five missing days are 3 to
// 7 January 1990, outside the years that kesp is later asked for.
std::vector<SyntheticDay> syntheticDays() {
    std::vector<SyntheticDay> days;
    const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    size_t n = 0;
    for (int year = 1990; year <= 1992; ++year)
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= monthDays[month - 1] + (month == 2 && year % 4 == 0); ++day, ++n)
                days.push_back({year, month, day, year == 1990 && month == 1 && day >= 3 && day <= 7,
                                &kCycle[n % std::size(kCycle)]});
    return days;
}

// Pads to two digits, 7 to "07"; meant for days and months, so for 1 to 31.
std::string two(int n) {
    std::string text = std::to_string(n);
    if (n < 10) text.insert(0, 1, '0');
    return text;
}
std::string iso(const SyntheticDay& d) { return std::to_string(d.year) + "-" + two(d.month) + "-" + two(d.day); }
std::string dayFirst(const SyntheticDay& d) { return two(d.day) + "/" + two(d.month) + "/" + std::to_string(d.year); }

// The table as a spreadsheet writes it: CR LF, units in the names, a quoted
// remark now and then, NA for five days of 1990, the last day put first, and
// 15 June 1991 given twice (the later line is the right one).
std::string syntheticTable(const std::vector<SyntheticDay>& days) {
    std::string table = "Date (DD/MM/YYYY),Discharge (m3/s),Remark\r\n";
    auto row = [](const SyntheticDay& d) {
        // The quoted remarks hold what a plain split at commas would get wrong: a comma inside the
        // quotes, and doubled quotes that stand for one, the second reading: read at "B". A peak
        // on the first of a month gets the peak remark.
        const std::string remark = d.flow == &kCycle[0] ? "\"peak, estimated\""
                                   : d.day == 1         ? "\"read at \"\"B\"\"\""
                                                        : "";
        return dayFirst(d) + "," + (d.missing ? "NA" : d.flow->m3s) + "," + remark + "\r\n";
    };
    // The last day comes out of order here, and the loop below stops one short so that it is not
    // given twice. The list of days must not be empty.
    table += row(days.back());
    for (size_t i = 0; i + 1 < days.size(); ++i) {
        // The wrong reading has to go in before the day's proper row, as the later line is the one
        // kept. The table then has 1097 rows for 1096 days.
        if (iso(days[i]) == "1991-06-15") table += dayFirst(days[i]) + ",99.9,\"first reading\"\r\n";
        table += row(days[i]);
    }
    return table;
}

TEST(ImportTable, ADayFirstTableInCubicMetresRunsAsTheSameFlowsInCfs) {
    const std::vector<SyntheticDay> days = syntheticDays();
    WorkDir dir;
    dir.write("synth.csv", syntheticTable(days));
    const auto imported = runImport(dir, {"synth.csv", "--name", "77700001"});
    ASSERT_EQ(imported.status, 0) << imported.errors;
    EXPECT_EQ(imported.console, "wrote synth.txt: 1096 days, 1990-01-01 to 1992-12-31\n");
    EXPECT_EQ(imported.errors,
              "kesp-import: 5 days without a flow: NA 5; first 1990-01-03\n"
              "kesp-import: 1 duplicate date: the later line kept; first 1991-06-15\n");
    // The whole file as it must be written: LF line ends although the table has CR LF, the --name
    // value as site number, days in date order, and a missing day as an empty flow between its
    // tabs.
    std::string expected = "# daily values imported by kesp-import " KESP_VERSION
                           "\n# from the file synth.csv\n# flows in cubic feet per second (cfs)\n"
                           "agency_cd\tsite_no\tdatetime\tflow_cfs\tflow_cd\n5s\t15s\t10d\t14n\t10s\n";
    for (const SyntheticDay& d : days)
        expected += "XX\t77700001\t" + iso(d) + "\t" + (d.missing ? "" : d.flow->cfs) + "\t\n";
    EXPECT_EQ(firstDifference(expected, dir.read("synth.txt")), "");

    // The same flows in cfs, written as an agency would, run beside it.
    WorkDir inCfs;
    // Comments, column names, field widths and the code A all differ from the imported file;
    // dates, flows and site number agree. Equal reports then show that those differences do not
    // reach them.
    std::string agency =
        "# Synthetic creek\n# daily mean discharge, cubic feet per second\n"
        "agency_cd\tsite_no\tdatetime\tdischarge\tdischarge_cd\n5s\t15s\t20d\t14n\t10s\n";
    for (const SyntheticDay& d : days)
        agency += "XX\t77700001\t" + iso(d) + "\t" + (d.missing ? "" : d.flow->cfs) + "\tA\n";
    inCfs.write("synth.txt", agency);
    // Both directories get the same area and index, and the flow file has the same name in both,
    // because these appear in kesp's output and would make the runs differ. The numbers end in
    // column 20.
    for (const WorkDir* run : {&dir, &inCfs}) {
        run->write("station.txt", tableHeader() + "synth.txt       55.4\r\n");
        run->write("index.txt", tableHeader() + "synth.txt      20.00\r\n");
    }
    const std::string answers = "synth.txt\n1991\n1992\ny\ny\ny\ny\n";
    const auto fromTable = runKesp(dir, answers);
    const auto fromCfs = runKesp(inCfs, answers);
    ASSERT_EQ(fromTable.status, 0) << fromTable.errors;
    expectSameRuns(dir, fromTable, inCfs, fromCfs);
    // The missing days lie in 1990, so a run over 1991 and 1992 must not be called incomplete.
    EXPECT_EQ(dir.read("kespsum.txt").find("not complete"), std::string::npos) << dir.read("kespsum.txt");
    // Guards against two equal but nearly empty reports. The 731 days of 1991 and 1992 hold 49
    // peaks, at day counts 375 to 1095 in steps of 15.
    EXPECT_GT(lines(dir.read("kesppek.txt")).size(), 40u);
}

// ---- The station files ----

TEST(ImportStationFiles, MadeWithTheirHeadingsAndReadByKesp) {
    WorkDir dir;
    dir.write("synth.csv", syntheticTable(syntheticDays()));
    // 100 km2 divided by 2.59 km2 to the square mile is 38.61, written with two decimals and
    // ending in column 20.
    const auto imported =
        runImport(dir, {"synth.csv", "--area", "100", "--area-units", "km2", "--index", "45", "--station-files"});
    ASSERT_EQ(imported.status, 0) << imported.errors;
    EXPECT_EQ(imported.console,
              "wrote synth.txt: 1096 days, 1990-01-01 to 1992-12-31\n"
              "wrote station.txt: synth.txt, 38.61 square miles\n"
              "wrote index.txt: synth.txt, 45.00 days per log cycle\n");
    EXPECT_EQ(dir.read("station.txt"), crlf({"Drainage area of each daily-values file, square miles.",
                                             "One line per daily-values file: columns 1-12 the file name as typed,",
                                             "columns 13-20 the drainage area.", "", "", "", "", "", "",
                                             "FILE NAME   AREA    ", "synth.txt      38.61"}));
    EXPECT_TRUE(dir.read("index.txt").ends_with(crlf({"FILE NAME   INDEX   ", "synth.txt      45.00"})));

    const auto run = runKesp(dir, "synth.txt\n1991\n1992\ny\ny\ny\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    // kesp shows 38.61000, the rounded figure of the table line and not the fuller conversion, so
    // the area really went by way of station.txt.
    EXPECT_NE(run.console.find(crlf({" FILE NAME:synth.txt       ", " DRAINAGE AREA:   38.61000    "})),
              std::string::npos)
        << run.console;
    EXPECT_NE(run.console.find(crlf({" RECESSION INDEX TO BE USED (DAYS/LOG Q) =    45.00000    "})), std::string::npos)
        << run.console;
}

TEST(ImportStationFiles, TheOutputsLineReplacedAndTheRestKept) {
    WorkDir dir;
    dir.write("synth.csv", "date,flow_cfs\n2000-01-01,1\n");
    const std::string before = "h1\nh2\nh3\nh4\nh5\nh6\nh7\nh8\nh9\nFILE NAME   AREA\n";
    // The old 9.9 fills columns 13 to 20, and just those columns change. The note after them, the
    // neighbouring lines and the LF line ends must come through as they were.
    dir.write("station.txt", before + "other.txt       5.0\nsynth.txt        9.9  a note\nlast.txt         7\n");
    const auto imported = runImport(dir, {"synth.csv", "--station-files", "--area", "55.4", "--area-units", "sq_mi"});
    ASSERT_EQ(imported.status, 0) << imported.errors;
    EXPECT_EQ(dir.read("station.txt"),
              before + "other.txt       5.0\nsynth.txt      55.40  a note\nlast.txt         7\n");
    // Hidden files would be in this list too, so it also shows that no working file is left
    // behind.
    EXPECT_EQ(dir.names(),
              (std::vector<std::string>{"station.txt", "synth.csv", "synth.txt"}));  // no index.txt without --index
}

TEST(ImportStationFiles, NothingWrittenUnlessEveryFileCanBe) {
    WorkDir dir;
    dir.write("synth.csv", "date,flow_cfs\n2000-01-01,1\n");
    // A valid table with another area, 9.9 against the 5 asked for below, so that a station.txt
    // written too early would show.
    const std::string station = tableHeader() + "synth.txt       9.9\r\n";
    dir.write("station.txt", station);
    // index.txt a link into a directory that is not there: it cannot be written.
    fs::create_symlink("gone/index.txt", dir.path() / "index.txt");
    // Listed after the link is made, so the link itself belongs to the state that must not change.
    const std::vector<std::string> before = dir.names();
    const auto imported =
        runImport(dir, {"synth.csv", "--station-files", "--area", "5", "--area-units", "sq_mi", "--index", "40"});
    EXPECT_EQ(imported.status, 2);
    // No "wrote" line either: the flow file and station.txt could have been written, but
    // index.txt, the last of the three, holds them all back.
    EXPECT_EQ(imported.console, "");
    EXPECT_EQ(imported.errors, "kesp-import: cannot write index.txt: No such file or directory\n");
    EXPECT_EQ(dir.names(), before);
    EXPECT_EQ(dir.read("station.txt"), station);
}

// ---- The other real records ----

struct RealRecord {
    const char* file;
    // Just the first and last year; the loop puts the file name before them and the yes answers
    // after.
    const char* answers;
    const char* report;  // on standard error
};

TEST(ImportRealRecord, EveryOtherRecordGivesTheSameReportsAsTheOriginal) {
    const fs::path data = sharedDir("data");
    if (data.empty()) GTEST_SKIP() << "no ../shared/data beside the project";
    // The empty days of deckers.txt begin in October 1969, after the period ends with 1968, so its
    // run still completes. An empty report means that the import had nothing to remark on.
    const RealRecord records[] = {
        {"deckers.txt", "1947\n1968\n", "kesp-import: 12067 days without a flow: empty 12067; first 1969-10-03\n"},
        {"frbroad.txt", "1901\n1999\n", ""},
        {"verde.txt", "1989\n2022\n", ""},
        {"yahara.txt", "1995\n2022\n", ""},
    };
    for (const RealRecord& record : records) {
        SCOPED_TRACE(record.file);
        // Separate directories let both flow files carry the same name, which the reports and the
        // summary repeat.
        WorkDir original, imported;
        copyFromData(data, original, {record.file, "station.txt", "index.txt"});
        copyFromData(data, imported, {"station.txt", "index.txt"});
        const auto import = runImport(imported, {(data / record.file).string()});
        ASSERT_EQ(import.status, 0) << import.errors;
        EXPECT_EQ(import.errors, record.report);
        const std::string answers = std::string(record.file) + "\n" + record.answers + "y\ny\ny\ny\n";
        const auto a = runKesp(original, answers);
        const auto b = runKesp(imported, answers);
        // Asserting one status is enough, since expectSameRuns compares it with the other. A
        // failed assertion ends the whole test, leaving the later records untried.
        ASSERT_EQ(a.status, 0) << a.errors;
        expectSameRuns(original, a, imported, b);
    }
}

// ---- Refusals ----

TEST(ImportRefusals, ABadInputGivesOneLineStatus2AndNothingWritten) {
    // One refused call: the file it needs, the arguments, and the exact text for standard error.
    // With a null file the directory starts empty.
    struct Case {
        const char* file;  // written into the directory, unless null
        const char* content;
        std::vector<std::string> arguments;
        const char* errors;
    };
    const Case cases[] = {
        {"nocolumns.csv",
         "when,how much\n2000-01-01,1\n",
         {"nocolumns.csv"},
         "kesp-import: nocolumns.csv, line 1: the header \"when,how much\" has no date column: name it with "
         "--date-column\n"},
        {"noflow.csv",
         "date,stage_m\n2000-01-01,1\n",
         {"noflow.csv"},
         "kesp-import: noflow.csv, line 1: the header \"date,stage_m\" has no flow column: name it with "
         "--flow-column\n"},
        {"baddate.csv",
         "date,flow_cfs\n2000-01-31,1\n2000-01-32,2\n",
         {"baddate.csv"},
         "kesp-import: baddate.csv, line 3: the date \"2000-01-32\" cannot be read: the line is \"2000-01-32,2\"\n"},
        {"ambiguous.csv",
         "Date;Flow (m3/s)\n01.02.2000;1,5\n02.02.2000;1,6\n",
         {"ambiguous.csv"},
         "kesp-import: ambiguous.csv, line 2: the date \"01.02.2000\" may be day first (DD/MM/YYYY) or month first "
         "(MM/DD/YYYY), and no date of the file has a day above 12 to tell: give --date-format DMY or --date-format "
         "MDY\n"},
        {"empty.csv",
         "",
         {"empty.csv"},
         "kesp-import: empty.csv: the file is empty (it holds no line but blank lines and # comments)\n"},
        {"same.txt",
         "agency_cd\tsite_no\tdatetime\tflow\n5s\t15s\t20d\t14n\nXX\t1\t2000-01-01\t1\t\n",
         {"same.txt"},
         "kesp-import: same.txt: this is the input file itself: give the output another name with --out\n"},
        {nullptr, "", {"missing.csv"}, "kesp-import: missing.csv: the file does not exist\n"},
        {"good.csv",
         "date,flow_cfs\n2000-01-01,1\n",
         {"good.csv", "--out", "no/such/dir/good.txt"},
         "kesp-import: cannot write no/such/dir/: No such file or directory\n"},
        {"good.csv",
         "date,flow_cfs\n2000-01-01,1\n",
         {"good.csv", "--out", "a\tb.txt", "--station-files", "--area", "5", "--area-units", "km2"},
         "kesp-import: station.txt: the name \"a\\tb.txt\" holds a control character, which a table line cannot "
         "hold\n"},
    };
    for (const Case& c : cases) {
        // Two cases share the label good.csv; their error texts tell them apart.
        SCOPED_TRACE(c.arguments.front());
        WorkDir dir;
        if (c.file != nullptr) dir.write(c.file, c.content);
        const std::vector<std::string> before = dir.names();
        const auto run = runImport(dir, c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.console, "");
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(dir.names(), before);
        // An overwritten input would leave the list of names unchanged, so its content is compared
        // as well.
        if (c.file != nullptr) {
            EXPECT_EQ(dir.read(c.file), c.content);
        }
    }
}

TEST(ImportCommandLine, HelpVersionAndAWrongArgument) {
    WorkDir dir;
    const auto version = runImport(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.console, "kesp-import " KESP_VERSION "\n");
    const auto help = runImport(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.console.starts_with("usage: kesp-import INPUT [--out FILE]")) << help.console;
    EXPECT_EQ(help.errors, "");
    // The first element spells out its type, which lets the compiler take the other braced lists
    // as vectors too. The three are no argument at all, an unknown option and an unknown unit;
    // a.csv is never created.
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{}, {"a.csv", "--bogus"}, {"a.csv", "--units", "gpm"}}) {
        const auto run = runImport(dir, wrong);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.console, "");
        // Start of the second line, after the reason. Without any LF, npos + 1 wraps to 0 and the
        // check for "usage:" is made on the first line, where it fails as it should.
        const auto second = run.errors.find('\n') + 1;
        EXPECT_TRUE(run.errors.starts_with("kesp-import: ")) << run.errors;
        EXPECT_TRUE(run.errors.substr(second).starts_with("usage: kesp-import INPUT [--out FILE]")) << run.errors;
    }
    // Holds for the calls above together, --version and --help among them.
    EXPECT_TRUE(dir.names().empty());
}

}  // namespace
}  // namespace kesp::e2e
