// kesp-index through the real program: its arguments, its refusals (nothing
// written), its files, and K written into index.txt and read by a run of kesp.
#include <algorithm>
#include <charconv>
#include <regex>

#include "e2e/e2e_support.h"
#include "support/synthetic_record.h"

#ifdef KESP_HAVE_LIBXML2
#include <libxml/parser.h>
#endif

namespace kesp::e2e {
namespace {

// Tests put a daily-values record, usually the synthetic one of creekRecord, into a fresh WorkDir,
// start the program there with runIndex, and compare its exit status, both output streams and the
// directory listing with what is expected. Status 0 goes with success, 1 with readable input that
// holds too few recessions for an estimate, and 2 with bad arguments, bad input or a failed write.
// Where K matters, field takes it from the summary CSV and number turns it into a double, so that
// the console line, index.txt and kesp's own report can be checked against one value. The
// constants here are read-only, so the tests share no changing state and can run in whatever
// order.
const std::string kUsageLine =
    "usage: kesp-index FILE [--first YEAR] [--last YEAR] [--months LIST] [--min-days N] [--write-index] [--out DIR]\n";
// The in-place and --out runs are compared over these names; index.txt is not among them because
// it needs --write-index.
const char* const kWritten[] = {"kesp-index-segments.csv", "kesp-index-summary.csv", "kesp-index.html"};

// Runs kesp-index with `arguments` (each quoted) in the directory `dir`.
RunResult runIndex(const fs::path& dir, const std::vector<std::string>& arguments) {
    // The captured streams go to a directory of their own. In `dir` they would appear in the
    // listings that the tests compare exactly.
    WorkDir io;
    // Because of the cd, relative names in the arguments are looked up in `dir`. The path and the
    // arguments stand in single quotes for the shell, so none of them may contain a single quote.
    std::string command = "cd '" + dir.string() + "' && '" KESP_INDEX_BINARY "'";
    for (const std::string& a : arguments) command += " '" + a + "'";
    // Empty standard input keeps a run from waiting at a terminal. The redirections belong to the
    // program and not to the cd before it.
    command += " < /dev/null > '" + (io.path() / "out").string() + "' 2> '" + (io.path() / "err").string() + "'";
    // std::system gives a wait status, not an exit code, so it has to be unpacked. A shell that
    // did not exit normally becomes -1, which no test expects.
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, io.read("out"), io.read("err")};
}

// A synthetic record of K 45 over 1981-2000, without gaps (so that kesp takes the whole period).
std::string creekRecord() {
    // Separate calls must yield the same text: the test of --out writes two records this way and
    // expects identical results from them.
    test::SyntheticSpec spec;
    spec.k = 45.0;
    spec.firstYear = 1981;
    spec.years = 20;
    spec.gapsPerYear = 0.0;
    return test::makeSyntheticRecord(spec).text;
}

const std::string kStation =
    crlf({"Drainage areas, square miles.", "", "", "", "", "", "", "", "", "FILE NAME   AREA", "Creek.txt       55.4"});

// Used with regex_match, which must cover the whole text, so a second line on the console or a
// missing line end fails too.
const std::regex kResultLine(
    "recession index K = [0-9]+\\.[0-9] days per log cycle \\(interquartile range [0-9]+\\.[0-9] to [0-9]+\\.[0-9] "
    "from [0-9]+ recession segments, [0-9]{4}-[0-9]{4}\\)\n");

// Reads the number at the start of the text and ignores what follows it. from_chars does not skip
// leading spaces, so callers strip them first. Without a number the result stays NAN, which makes
// EXPECT_NEAR fail instead of passing on a chance zero.
double number(std::string_view text) {
    double value = NAN;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The record with the flow of the day `date` written as `flow`.
std::string withFlow(std::string record, const std::string& date, const std::string& flow) {
    // The tabs on both sides tie the match to a whole date column; the 2 added to the length steps
    // over them to the first character of the flow. The date must be in the record, as the
    // position is used unchecked.
    const std::size_t start = record.find("\t" + date + "\t") + date.size() + 2;
    return record.replace(start, record.find('\t', start) - start, flow);
}

// Gives the value under the heading `column` in the first row below the header line. Names and
// values are collected in parallel and matched by position, so the header must end in CR LF. For
// the row 1,"5,6",x the values are 1, then 5,6 without its quotes, then x.
std::string field(const std::string& csv, const std::string& column) {
    const std::size_t headerEnd = csv.find("\r\n");
    std::vector<std::string> names(1), values(1);
    for (std::size_t i = 0; i < headerEnd; ++i) csv[i] == ',' ? names.emplace_back() : names.back() += csv[i];
    bool quoted = false;
    // Starts after the header's CR LF and stops at the row's CR, unless that CR stands inside
    // quotes.
    for (std::size_t i = headerEnd + 2; i < csv.size() && (quoted || csv[i] != '\r'); ++i) {
        // A quote switches the state and is itself dropped, so commas between quotes stay part of
        // the value.
        if (csv[i] == '"')
            quoted = !quoted;
        else if (csv[i] == ',' && !quoted)
            values.emplace_back();
        else
            values.back() += csv[i];
    }
    // Bounded by both lists, so a row shorter than the header reports the missing column instead
    // of reading past the end.
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
        if (names[i] == column) return values[i];
    // This text differs from the values the tests expect and names the column in the failure
    // message; passed to number it gives NAN.
    return "(no column " + column + ")";
}

// The cases take values just outside a range (2 days, month 0, month 13), malformed ones (20x0, an
// empty item in 6,,7), options without their value and years in the wrong order.
TEST(KespIndex, WrongArgumentsGiveTheUsageLineStatus2AndWriteNothing) {
    WorkDir dir;
    // The record is a usable one, so a refusal has to come from the arguments and not from the
    // input.
    dir.write("Creek.txt", creekRecord());
    const struct {
        std::vector<std::string> arguments;
        std::string problem;
    } cases[] = {
        {{}, "no daily-values file given"},
        {{"Creek.txt", "--bogus"}, "unknown option --bogus"},
        {{"Creek.txt", "Other.txt"}, "one daily-values file at most"},
        {{"Creek.txt", "--first"}, "--first needs a value"},
        {{"Creek.txt", "--first", "1850"}, "--first takes a year from 1891 to 2040, not \"1850\""},
        {{"Creek.txt", "--last", "20x0"}, "--last takes a year from 1891 to 2040, not \"20x0\""},
        {{"Creek.txt", "--first", "1995", "--last", "1990"}, "--first 1995 comes after --last 1990"},
        {{"Creek.txt", "--months", "6,13"},
         "--months takes month numbers from 1 to 12 separated by commas, not \"6,13\""},
        {{"Creek.txt", "--months", "6,,7"},
         "--months takes month numbers from 1 to 12 separated by commas, not \"6,,7\""},
        {{"Creek.txt", "--months", "0"}, "--months takes month numbers from 1 to 12 separated by commas, not \"0\""},
        {{"Creek.txt", "--min-days", "2"}, "--min-days takes a number of days from 3 to 366, not \"2\""},
        {{"Creek.txt", "--out"}, "--out needs a value"},
    };
    // The cases share one directory, which works because a refused run leaves nothing behind; a
    // stray file would fail the listing check from that case on.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        const RunResult r = runIndex(dir.path(), c.arguments);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.console, "");
        // The specific problem comes first and the usage line second, with nothing else on
        // standard error.
        EXPECT_EQ(r.errors, "kesp-index: " + c.problem + "\n" + kUsageLine);
        EXPECT_EQ(dir.names(), std::vector<std::string>{"Creek.txt"});
    }
}

// Both options work without a daily-values file and answer on standard output, where a usage error
// goes to standard error.
TEST(KespIndex, HelpAndVersion) {
    WorkDir dir;
    const RunResult version = runIndex(dir.path(), {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.console, "kesp-index 1.0\n");
    const RunResult help = runIndex(dir.path(), {"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 tests for a prefix: it looks at offset 0 alone and gives npos if the
    // text does not begin so. The help text after this opening is left free.
    EXPECT_EQ(help.console.rfind(kUsageLine + "\nEstimates the recession index K", 0), 0u);
    EXPECT_EQ(help.errors, "");
    EXPECT_TRUE(dir.names().empty());
}

TEST(KespIndex, BadInputGivesAClearMessageAndWritesNothing) {
    const std::string icy = withFlow(creekRecord(), "1981-01-03", "Ice");
    // A complete month with the same flow of 12 each day. It reads without error but never falls,
    // so the expected status is 1, not 2.
    std::string flat = "agency_cd\tsite_no\tdatetime\tdischarge\n5s\t15s\t20d\t14n\n";
    for (int day = 1; day <= 28; ++day)
        flat += "XX\t77700001\t1990-02-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "\t12\n";
    // The first argument doubles as the name under which `record` is stored. An empty `record`
    // means that no file is made, and an empty `errors` means that the message is compared with a
    // pattern instead of exact text.
    const struct {
        const char* what;
        std::string record;
        std::vector<std::string> arguments;
        int status;
        std::string errors;
    } cases[] = {
        // clang-format off
        {"a missing file", "", {"Nope.txt"}, 2, "kesp-index: Nope.txt: the file does not exist\n"},
        {"a word for a flow", icy, {"Creek.txt"}, 2,
         "kesp-index: Creek.txt, line 6: a value that is not a valid number: \"Ice\"\n"},
        {"not a daily-values file", "just text\n", {"Creek.txt"}, 2,
         "kesp-index: Creek.txt, line 2: end of file met while reading: no line of the file begins with \"agency\"\n"},
        {"a period without data", creekRecord(), {"Creek.txt", "--first", "2010", "--last", "2012"}, 2,
         "kesp-index: Creek.txt: no daily values in 2010-2012 (the record holds 1981-2000)\n"},
        {"no recession", flat, {"Creek.txt"}, 1,
         "kesp-index: Creek.txt: no recession of 10 days in 1990-1990 (10 days of falling flow after the first 1 from "
         "the peak); try a longer period or fewer days (--min-days 7)\n"},
        {"too few in the months given", creekRecord(), {"Creek.txt", "--months", "7", "--first", "1990", "--last", "1990"}, 1,
         ""},
        {"--out that is no directory", creekRecord(), {"Creek.txt", "--out", "nowhere"}, 2,
         "kesp-index: --out nowhere: not a directory\n"},
        {"a name kesp could never match in index.txt", creekRecord(), {"Long_creek_name.txt", "--write-index"}, 2,
         "kesp-index: index.txt: the name \"Long_creek_name.txt\" is longer than the 12 columns of a table line, so "
         "kesp could never match it\n"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WorkDir dir;
        // Taken from the arguments because one case needs a name of its own: Long_creek_name.txt
        // has 19 characters, over the 12 columns.
        const std::string name = c.arguments[0];
        if (!c.record.empty()) dir.write(name, c.record);
        // Listed before the run, since the starting files differ by case and the missing-file case
        // has none.
        const std::vector<std::string> before = dir.names();
        const RunResult r = runIndex(dir.path(), c.arguments);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.console, "");
        if (c.errors.empty()) {
            // The middle of this message depends on the segments found in the synthetic flows, so
            // it is matched loosely; the period, the months and the advice are fixed.
            EXPECT_TRUE(
                std::regex_match(r.errors, std::regex("kesp-index: Creek.txt: too few recession segments for an "
                                                      "estimate in 1990-1990 beginning in the months 7: .*; try a "
                                                      "longer period, more months \\(--months\\) or fewer days "
                                                      "\\(--min-days 7\\)\n")))
                << r.errors;
        } else {
            EXPECT_EQ(r.errors, c.errors);
        }
        EXPECT_EQ(dir.names(), before) << "nothing written";
    }
}

TEST(KespIndex, TheRealRecordWithIceIsAnInputErrorAsForKesp) {
    const fs::path data = sharedDir("data");
    // The real records are optional: without them the test is skipped, not failed.
    if (data.empty()) GTEST_SKIP() << "no ../shared/data beside the project";
    WorkDir dir;
    // Works on a copy, so that a run which did write files would not touch the shared data.
    dir.write("wbdelaw.txt", readFile(data / "wbdelaw.txt"));
    const RunResult r = runIndex(dir.path(), {"wbdelaw.txt"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.errors, "kesp-index: wbdelaw.txt, line 137: a value that is not a valid number: \"Ice\"\n");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"wbdelaw.txt"});
}

TEST(KespIndex, ADependenceOnTheSeasonIsNotedOnStandardError) {
    const fs::path data = sharedDir("data");
    if (data.empty()) GTEST_SKIP() << "no ../shared/data beside the project";
    WorkDir dir;
    // station.txt comes along because the drainage area checked at the end is looked up there.
    for (const char* name : {"verde.txt", "station.txt"}) dir.write(name, readFile(data / name));
    const RunResult r = runIndex(dir.path(), {"verde.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(std::regex_match(r.console, kResultLine)) << r.console;
    // The pattern must match the whole of standard error and its free part excludes line ends, so
    // the note is one line and nothing else is reported there.
    EXPECT_TRUE(std::regex_match(r.errors,
                                 std::regex("kesp-index: note: K depends on the season: [^\n]*; consider --months\n")))
        << r.errors;
    // The same finding must be kept in the summary, so that it outlasts the console.
    EXPECT_NE(field(dir.read("kesp-index-summary.csv"), "findings").find("K depends on the season"), std::string::npos);
    // The remark about the area is expected in the page; the match above already shows that it is
    // not on standard error.
    EXPECT_NE(dir.read("kesp-index.html").find("outside 1 to 500 square miles"), std::string::npos)
        << "4671 square miles";
}

TEST(KespIndex, WritesItsThreeFilesAndOneLineTheSameInTheWorkingDirectoryAndInOut) {
    // `here` receives its own output, `there` holds the same input but sends its output to `out`.
    WorkDir here, there, out;
    for (const WorkDir* d : {&here, &there}) {
        d->write("Creek.txt", creekRecord());
        d->write("station.txt", kStation);
    }
    const RunResult inPlace = runIndex(here.path(), {"Creek.txt"});
    EXPECT_EQ(inPlace.status, 0) << inPlace.errors;
    EXPECT_EQ(inPlace.errors, "");
    EXPECT_TRUE(std::regex_match(inPlace.console, kResultLine)) << inPlace.console;
    // Vectors compare in order, so the names are listed sorted, capitals before small letters.
    EXPECT_EQ(here.names(), (std::vector<std::string>{"Creek.txt", "kesp-index-segments.csv", "kesp-index-summary.csv",
                                                      "kesp-index.html", "station.txt"}));
    const RunResult elsewhere = runIndex(there.path(), {"Creek.txt", "--out", out.path().string()});
    EXPECT_EQ(elsewhere.status, 0);
    EXPECT_EQ(elsewhere.console, inPlace.console);
    // With --out the working directory must gain no file.
    EXPECT_EQ(there.names(), (std::vector<std::string>{"Creek.txt", "station.txt"}));
    // The contents must agree exactly although the runs used different directories, so a path of
    // the run written into a file would fail here.
    for (const char* name : kWritten) EXPECT_EQ(out.read(name), here.read(name)) << name;
    // The requirement for 55.4 square miles (3 days), and the CSV conventions.
    const std::string summary = here.read("kesp-index-summary.csv");
    EXPECT_EQ(field(summary, "antecedent_requirement_days"), "3");
    EXPECT_EQ(field(summary, "drainage_area_sq_mi"), "55.4");
    EXPECT_EQ(field(summary, "file"), "Creek.txt");
    EXPECT_EQ(field(summary, "months"), "all");
    // The record was made with K 45, so the estimate must come back within 5 percent, from 42.75
    // to 47.25.
    const double k = number(field(summary, "k_days_per_log_cycle"));
    EXPECT_NEAR(k, 45.0, 45.0 * 0.05);
    char digits[32];
    // Rounds the CSV value to the one decimal of the console line, for instance 45.04 to 45.0, so
    // the two places cannot report different estimates.
    const std::string shown(digits, std::to_chars(digits, digits + sizeof digits, k, std::chars_format::fixed, 1).ptr);
    EXPECT_EQ(inPlace.console.rfind("recession index K = " + shown + " days per log cycle (", 0), 0u)
        << inPlace.console;
    for (const char* name : {"kesp-index-segments.csv", "kesp-index-summary.csv"}) {
        const std::string csv = here.read(name);
        // With the CR LF pairs removed, a line feed still present must have stood without its CR.
        EXPECT_EQ(std::regex_replace(csv, std::regex("\r\n"), "").find('\n'), std::string::npos)
            << name << ": CR LF only";
        EXPECT_TRUE(csv.ends_with("\r\n")) << name;
    }
    const std::string page = here.read("kesp-index.html");
    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
#ifdef KESP_HAVE_LIBXML2
    // Parsed as XML, which is stricter than HTML: an unclosed tag gives a null document. The flags
    // forbid network access and keep the parser's own messages out of the test output.
    xmlDocPtr doc = xmlReadMemory(page.data(), static_cast<int>(page.size()), "kesp-index.html", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    EXPECT_NE(doc, nullptr) << "kesp-index.html is not well-formed";
    // The caller owns the parsed tree and has to free it; the check is needed because EXPECT_NE
    // lets the test go on after a null.
    if (doc != nullptr) xmlFreeDoc(doc);
#endif
}

TEST(KespIndex, WithoutStationTxtOnlyThePeakDayIsRequiredAndMonthsAreKept) {
    WorkDir dir;
    dir.write("Creek.txt", creekRecord());
    // The options differ from the defaults, so the summary shows that they were taken over and not
    // merely accepted.
    const RunResult r = runIndex(dir.path(), {"Creek.txt", "--months", "5,6,7,8,9", "--min-days", "12"});
    EXPECT_EQ(r.status, 0) << r.errors;
    const std::string summary = dir.read("kesp-index-summary.csv");
    EXPECT_EQ(field(summary, "antecedent_requirement_days"), "1");
    // An unknown area is an empty value, not a zero that could be taken for a measurement.
    EXPECT_EQ(field(summary, "drainage_area_sq_mi"), "");
    // This value contains commas, so it comes back whole only if the CSV quotes it.
    EXPECT_EQ(field(summary, "months"), "5,6,7,8,9");
    EXPECT_EQ(field(summary, "min_days"), "12");
}

// What the reading finds besides the flows, and kesp's doubt of an area field,
// as warnings on standard error; the estimate is still made.
TEST(KespIndex, TheReadersFindingsAreWarningsOnStandardError) {
    const std::string record = creekRecord();
    // Lines inserted here stand before the first data line, after the headings.
    const std::size_t firstData = record.find("XX\t");
    std::string skipped = record, twoSkipped = record, endsEarly = record;
    // A real date, but before 1891, the first year of the grid.
    skipped.insert(firstData, "XX\t77700001\t1850-01-01\t12\tA\n");
    // The second line has a month 13. Both kinds are counted in one warning, whose wording changes
    // to the plural.
    twoSkipped.insert(firstData, "XX\t77700001\t1850-01-01\t12\tA\nXX\t77700001\t1991-13-01\t12\tA\n");
    // A blank line before 1991: the record ends there, with ten years read.
    const std::size_t at = endsEarly.find("XX\t77700001\t1991-01-01");
    // Put at the start of the line for 1991-01-01, the line end makes an empty line before it.
    endsEarly.insert(at, "\n");
    const std::string blankLine = std::to_string(std::count(endsEarly.begin(), endsEarly.begin() + at, '\n') + 1);
    const std::string doubtfulArea =
        crlf({"", "", "", "", "", "", "", "", "", "FILE NAME   AREA", "Creek.txt       55,4"});
    // The last case combines a skipped data line with a doubtful area, which also fixes the order
    // of the warnings: the record first, then station.txt.
    const struct {
        const char* what;
        std::string record, station, errors;
    } cases[] = {
        {"a data line dated outside the grid", skipped, kStation,
         "kesp-index: warning: Creek.txt: 1 data line skipped, its date invalid or outside 1891-2040\n"},
        {"two, one of them no date", twoSkipped, kStation,
         "kesp-index: warning: Creek.txt: 2 data lines skipped, their dates invalid or outside 1891-2040\n"},
        {"a blank line before the end", endsEarly, kStation,
         "kesp-index: warning: Creek.txt, line " + blankLine +
             ": the record ends at this blank or short line; the later lines of the file are ignored\n"},
        {"an area field that is not one plain number", skipped, doubtfulArea,
         "kesp-index: warning: Creek.txt: 1 data line skipped, its date invalid or outside 1891-2040\n"
         "kesp-index: warning: station.txt, line 11: the drainage area field (columns 13-20) \"55,4\" is not one "
         "plain number: read as 55 square miles (a comma ends the number)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WorkDir dir;
        dir.write("Creek.txt", c.record);
        dir.write("station.txt", c.station);
        const RunResult r = runIndex(dir.path(), {"Creek.txt"});
        // A warning does not change the status; the result line must still appear on the console.
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.errors, c.errors);
        EXPECT_TRUE(std::regex_match(r.console, kResultLine)) << r.console;
    }
    // The blank-line record is run once more to see its effect on the period, not just the
    // warning.
    WorkDir dir;
    dir.write("Creek.txt", endsEarly);
    // ASSERT, because without a successful run there is no summary to read below.
    ASSERT_EQ(runIndex(dir.path(), {"Creek.txt"}).status, 0);
    EXPECT_EQ(field(dir.read("kesp-index-summary.csv"), "last_year"), "1990")
        << "the years after the blank line unread";
}

// K written into index.txt is the K that kesp then uses.
TEST(KespIndex, WriteIndexPutsKIntoIndexTxtAndKespReadsIt) {
    WorkDir dir;
    dir.write("Creek.txt", creekRecord());
    dir.write("station.txt", kStation);
    // Creek.txt stands between two other rows and has an old value and a remark, so the comparison
    // shows that its number alone is replaced.
    const std::string others =
        crlf({"Recession indexes.", "", "", "", "", "", "", "", "", "FILE NAME   INDEX", "Other.txt       4000",
              "Creek.txt       6000  (an old guess)", "Last.txt        5000"});
    dir.write("index.txt", others);
    const RunResult r = runIndex(dir.path(), {"Creek.txt", "--write-index"});
    ASSERT_EQ(r.status, 0) << r.errors;
    // K to two decimals in columns 13-20 of the line that was there.
    const double k = number(field(dir.read("kesp-index-summary.csv"), "k_days_per_log_cycle"));
    char digits[32];
    const std::string decimals(digits,
                               std::to_chars(digits, digits + sizeof digits, k, std::chars_format::fixed, 2).ptr);
    // Right-aligned in eight columns: 45.12 has five characters and gets three spaces before it.
    // The text must not be longer than eight, or the subtraction would wrap around.
    const std::string field82 = std::string(8 - decimals.size(), ' ') + decimals;
    const std::string index = dir.read("index.txt");
    EXPECT_EQ(index,
              crlf({"Recession indexes.", "", "", "", "", "", "", "", "", "FILE NAME   INDEX", "Other.txt       4000",
                    "Creek.txt   " + field82 + "  (an old guess)", "Last.txt        5000"}));
    // The years given to kesp span the whole synthetic record.
    const RunResult run = runKesp(dir, "Creek.txt\n1981\n2000\ny\ny\n\n");
    EXPECT_EQ(run.status, 0) << run.errors;
    const std::size_t at = run.console.find("RECESSION INDEX TO BE USED (DAYS/LOG Q) =");
    ASSERT_NE(at, std::string::npos) << run.console;
    // 41 is the length of the label searched for above, up to and including its equals sign; the
    // value runs from there to the CR. A change to the label has to change both 41s.
    const std::string shown = run.console.substr(at + 41, run.console.find('\r', at) - at - 41);
    // Compared with the two-decimal text and not with `k`, since that is what index.txt holds. The
    // tolerance is far below 0.01, so a different second decimal would be noticed.
    EXPECT_NEAR(number(shown.substr(shown.find_first_not_of(' '))), number(decimals), 1e-4) << shown;
    EXPECT_TRUE(dir.has("kesppek.txt"));
}

// The files are written as one set: one that cannot be written leaves every old
// file as it was, index.txt too, and no hidden file.
TEST(KespIndex, AFileThatCannotBeWrittenLeavesEveryOldFile) {
    // On Linux, writes to this device fail as if the disk were full, which gives a repeatable
    // write error without filling a real disk.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    WorkDir dir;
    dir.write("Creek.txt", creekRecord());
    const std::vector<std::string> outputs = {"kesp-index-segments.csv", "kesp-index-summary.csv", "index.txt"};
    // Known old contents make a partial update visible, whichever file it happens in.
    for (const std::string& name : outputs) dir.write(name, "old " + name + "\n");
    // Only the page leads to the full device. The other outputs could be written, so their old
    // contents survive only if nothing is replaced before the whole set has succeeded.
    fs::create_symlink("/dev/full", dir.path() / "kesp-index.html");
    const RunResult r = runIndex(dir.path(), {"Creek.txt", "--write-index"});
    EXPECT_EQ(r.status, 2);
    // The result line is held back too: a K on the console would suggest that the files had been
    // written.
    EXPECT_EQ(r.console, "");
    EXPECT_EQ(r.errors, "kesp-index: cannot write kesp-index.html: No space left on device\n");
    for (const std::string& name : outputs) EXPECT_EQ(dir.read(name), "old " + name + "\n") << name;
    // The full listing would also show a temporary file left behind; the link itself must still be
    // there.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"Creek.txt", "index.txt", "kesp-index-segments.csv",
                                                     "kesp-index-summary.csv", "kesp-index.html"}));
}

// There is no index.txt beforehand, neither in the working directory nor in the --out directory.
TEST(KespIndex, WriteIndexMakesANewIndexTxtWithItsHeading) {
    WorkDir dir, out;
    dir.write("Creek.txt", creekRecord());
    const RunResult r = runIndex(dir.path(), {"Creek.txt", "--write-index", "--out", out.path().string()});
    ASSERT_EQ(r.status, 0) << r.errors;
    const std::string index = out.read("index.txt");
    EXPECT_EQ(index.rfind("Recession index of each daily-values file, days per log cycle.\r\n", 0), 0u);
    // The name and three spaces fill columns 1-12; five places, the point and two decimals fill
    // columns 13-20, the same layout that is used when an existing row is updated.
    EXPECT_TRUE(
        std::regex_search(index, std::regex("\r\nFILE NAME   INDEX   \r\nCreek\\.txt   [ 0-9]{5}\\.[0-9]{2}\r\n$")))
        << index;
    // --out applies to index.txt as well, so the working directory must not receive one.
    EXPECT_FALSE(dir.has("index.txt"));
}

}  // namespace
}  // namespace kesp::e2e
