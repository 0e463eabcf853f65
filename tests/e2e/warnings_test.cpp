// Warnings on standard error where a value is read in a way the user may not
// mean, and the diagnostics of files that are missing or do not list the record:
// each through the real program, with the console and the result files checked
// against a run on the same values written plainly (the warnings add nothing else).
#include <map>

#include "e2e/e2e_support.h"

namespace kesp::e2e {
namespace {

// Files whose content must match between a case's run and its reference run; they must exist even
// where the run ends with status 2.
const char* const kResultFiles[] = {"kespsum.txt", "kesppek.txt", "kespmon.txt", "kespqrt.txt", "kespWY.txt"};

// A station or index file: 10 header lines, then the given lines.
std::string tableFile(std::initializer_list<std::string> lines) {
    std::string text = "header\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nFILE NAME   VALUE\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// The example's name in columns 1-12 and `field` in columns 13-20.
std::string exampleLine(const std::string& field) { return "Indian.txt  " + field; }

using Files = std::map<std::string, std::string>;  // name: content; an absent file is not written

// The entries of kCases fill these members by position, so their order matters. The status comes
// last because its default of 0 lets the cases that merely warn leave it out.
struct Case {
    const char* what;
    // A file left out here is truly absent in the run, since runWith removes the generator's own
    // station.txt and index.txt first.
    Files files;  // besides Indian.txt
    std::string answers;
    std::string errors;  // standard error, whole
    // Laid over `files` by name: an entry replaces a file or adds one. Left empty, the reference
    // run repeats the same input, and the warning is pinned by `errors` alone. An entry with empty
    // content stands for a file that the run itself finds missing.
    Files plain;         // the same values written plainly: changes to `files` for the reference run
    int status = 0;
};

// The field must fill exactly eight characters to end at column 20, hence the padding here and in
// the cases.
const std::string kStation = tableFile({exampleLine("    55.4")});
// Without a decimal point the last two digits are hundredths, so 4520 is an index of 45.20 days
// per log cycle.
const std::string kIndex = tableFile({exampleLine("    4520")});
// Answers in order: the file name, the first and last year, y to take the index from index.txt, y
// for the next question, and a blank line for the closing prompt.
const std::string kFromFile = "Indian.txt\n1982\n1984\ny\ny\n\n";
std::string typedIndex(const char* index) { return std::string("Indian.txt\n1982\n1984\nn\n") + index + "\ny\n\n"; }

// A reference spells the value the way the program is expected to read it: "55,4" is compared with
// 55, and "554D-1" with 55.4, being 554 times a tenth. Where no line names the record, the
// reference lists other.txt instead, which fails in the same way with the same console. The
// reference may warn too: "600.00" and its plain form "   60000" both mean 600, above the range.
const Case kCases[] = {
    {"an area cut short by a comma",
     {{"station.txt", tableFile({exampleLine("  55,4  ")})}, {"index.txt", kIndex}},
     kFromFile,
     "kesp: warning: station.txt, line 11: the drainage area field (columns 13-20) \"55,4\" is not one plain "
     "number: read as 55 square miles (a comma ends the number)\n",
     {{"station.txt", tableFile({exampleLine("      55")})}}},
    {"an area with blanks inside",
     {{"station.txt", tableFile({exampleLine(" 5 5.4  ")})}, {"index.txt", kIndex}},
     kFromFile,
     "kesp: warning: station.txt, line 11: the drainage area field (columns 13-20) \"5 5.4\" is not one plain "
     "number: read as 55.4 square miles (blanks inside the field are ignored)\n",
     {{"station.txt", kStation}}},
    {"an area and a second number",
     {{"station.txt", tableFile({exampleLine("55.4 2  ")})}, {"index.txt", kIndex}},
     kFromFile,
     "kesp: warning: station.txt, line 11: the drainage area field (columns 13-20) \"55.4 2\" is not one plain "
     "number: read as 55.42 square miles (blanks inside the field are ignored)\n",
     {{"station.txt", tableFile({exampleLine("   55.42")})}}},
    {"an area with letters of an exponent",
     {{"station.txt", tableFile({exampleLine("  554D-1")})}, {"index.txt", kIndex}},
     kFromFile,
     "kesp: warning: station.txt, line 11: the drainage area field (columns 13-20) \"554D-1\" is not one plain "
     "number: read as 55.4 square miles\n",
     {{"station.txt", kStation}}},
    {"an index with blanks inside",
     {{"station.txt", kStation}, {"index.txt", tableFile({exampleLine("  45 20 ")})}},
     kFromFile,
     "kesp: warning: index.txt, line 11: the recession index field (columns 13-20) \"45 20\" is not one plain "
     "number: read as 45.2 days per log cycle (blanks inside the field are ignored)\n",
     {{"index.txt", kIndex}}},
    {"an index whose implied decimals make it tiny",
     {{"station.txt", kStation}, {"index.txt", tableFile({exampleLine("      60")})}},
     kFromFile,
     "kesp: warning: index.txt, line 11: the recession index field \"60\" has no decimal point, so its last two "
     "digits are hundredths: read as 0.6 days per log cycle; \"60.\" or \"60.00\" means 60\n",
     {{"index.txt", tableFile({exampleLine("    0.60")})}}},
    {"an index from the file above 500",
     {{"station.txt", kStation}, {"index.txt", tableFile({exampleLine("  600.00")})}},
     kFromFile,
     "kesp: warning: index.txt, line 11: the recession index 600 days per log cycle lies outside 5 to 500, the "
     "range of stream recessions\n",
     {{"index.txt", tableFile({exampleLine("   60000")})}}},
    {"a typed index above 500",
     {{"station.txt", kStation}},
     typedIndex("600"),
     "kesp: warning: the console, line 5: the recession index 600 days per log cycle lies outside 5 to 500, the "
     "range of stream recessions\n",
     {}},
    {"a typed index below 5",
     {{"station.txt", kStation}},
     typedIndex("4.5"),
     "kesp: warning: the console, line 5: the recession index 4.5 days per log cycle lies outside 5 to 500, the "
     "range of stream recessions\n",
     {}},
    {"a daily-values file that does not exist",
     {},
     "Yahara.txt\n",
     "kesp: Yahara.txt: the file does not exist (an empty file of that name is left in the working directory; "
     "file names are case-sensitive)\n",
     {{"Yahara.txt", ""}},
     2},
    {"a station file that does not exist",
     {{"index.txt", kIndex}},
     kFromFile,
     "kesp: station.txt: the file does not exist (an empty file of that name is left in the working directory; "
     "file names are case-sensitive)\n",
     {{"station.txt", ""}},
     2},
    {"an index file that does not exist",
     {{"station.txt", kStation}},
     kFromFile,
     "kesp: index.txt: the file does not exist (an empty file of that name is left in the working directory; "
     "file names are case-sensitive)\n",
     {{"index.txt", ""}},
     2},
    {"a station line that differs in letter case",
     {{"station.txt", tableFile({"indian.txt      55.4"})}, {"index.txt", kIndex}},
     kFromFile,
     "kesp: station.txt, line 12: end of file met while reading: no line after the 10 header lines names the "
     "streamflow file \"Indian.txt  \"; line 11 would match if letter case were ignored: \"indian.txt      55.4\"\n",
     {{"station.txt", tableFile({"other.txt       55.4"})}},
     2},
    {"an index line with leading blanks",
     {{"station.txt", kStation}, {"index.txt", tableFile({"  Indian.txt    4520"})}},
     kFromFile,
     "kesp: index.txt, line 12: end of file met while reading: no line after the 10 header lines names the "
     "streamflow file \"Indian.txt  \"; line 11 would match if its leading blanks were ignored: \"  Indian.txt    "
     "4520\"\n",
     {{"index.txt", tableFile({"other.txt       4520"})}},
     2},
    {"a period past the end of the record",
     {{"station.txt", kStation}, {"index.txt", kIndex}},
     "Indian.txt\n2008\n2012\ny\ny\n\n",
     "kesp: warning: the console, line 3: the period 2008-2012 reaches past the record, which runs from 1981-01-01 "
     "to 2010-12-31: 2011-2012 have no data (their months show -99.99)\n",
     {}},
    {"an empty station file",
     {{"station.txt", ""}, {"index.txt", kIndex}},
     kFromFile,
     "kesp: station.txt, line 1: end of file met while reading: the file is empty (0 bytes), so no line names the "
     "streamflow file \"Indian.txt  \"\n",
     {{"station.txt", tableFile({"other.txt       55.4"})}},
     2},
    {"a file name longer than 16 characters",
     {{"station.txt", kStation}, {"index.txt", kIndex}},
     "Indian.txt      and more\n1982\n1984\ny\ny\n\n",
     "kesp: warning: the console, line 1: the file name typed is longer than 16 characters; only its first 16 are "
     "used: \"Indian.txt\"\n",
     {}},
    {"a file name that begins with a blank",
     {{"station.txt", kStation}, {"index.txt", kIndex}},
     " Indian.txt\n",
     "kesp: warning: the console, line 1: the file name \" Indian.txt\" begins with a blank, which is part of the "
     "name\nkesp:  Indian.txt: the file does not exist (an empty file of that name is left in the working "
     "directory; file names are case-sensitive)\n",
     {{" Indian.txt", ""}},
     2},
};

// Keeps what a run left after its WorkDir has gone out of scope, so that two runs can be compared.
struct Outcome {
    RunResult result;
    Files files;  // every file of the directory after the run
};

// Builds a new directory for each run, so a case and its reference cannot see each other's files.
// The order matters: generate the example, remove its tables, write the case's files, run, then
// read everything back.
Outcome runWith(const Files& files, const std::string& answers) {
    WorkDir dir;
    // A failure is recorded without leaving the function, as the ASSERT macros need a function
    // that returns void. The quotes keep a path with blanks as one shell word.
    EXPECT_EQ(std::system(("'" KESP_EXAMPLE_GENERATOR "' '" + dir.path().string() + "'").c_str()), 0);
    // Indian.txt stays as the record. Were the tables left in place, the cases for a missing
    // station or index file would find the generated ones. The answers are passed to runKesp
    // directly, so their file is not needed.
    for (const char* name : {"station.txt", "index.txt", "answers.txt"}) fs::remove(dir.path() / name);
    for (const auto& [name, content] : files) dir.write(name, content);
    Outcome run{runKesp(dir, answers), {}};
    // Inputs are captured along with results, which lets the test look at a file the program
    // created under a missing input's name.
    for (const std::string& name : dir.names()) run.files[name] = dir.read(name);
    return run;
}

// Runs each case twice, as given and with its plain values, and expects the same console, status
// and result files. Standard error is checked against the case's own text and not against the
// reference, whose messages may differ.
TEST(Warnings, OneLineOnStandardErrorAndNothingElseChanges) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const Outcome run = runWith(c.files, c.answers);
        EXPECT_EQ(run.result.status, c.status);
        EXPECT_EQ(run.result.errors, c.errors);
        Files reference = c.files;
        // Assignment through the index overwrites a file already in the case, such as a
        // station.txt holding "55,4", and adds one that was absent.
        for (const auto& [name, content] : c.plain) reference[name] = content;
        const Outcome plain = runWith(reference, c.answers);
        EXPECT_EQ(run.result.console, plain.result.console);
        EXPECT_EQ(run.result.status, plain.result.status);
        for (const char* name : kResultFiles) {
            // Checked before at() is used, which would throw on a missing name. A failure here
            // ends the whole test, so later cases do not run.
            ASSERT_TRUE(run.files.count(name)) << name;
            EXPECT_EQ(run.files.at(name), plain.files.at(name)) << name;
        }
        // The file that did not exist is left empty, as the run on an empty one leaves it.
        for (const auto& [name, content] : c.plain) {
            // Picks out the cases about a missing file. The case of an empty station file is
            // passed over, as its reference content is not empty.
            if (content.empty()) {
                // "(none)" stands in for a file that was not created, so that its absence fails
                // the comparison instead of passing as empty.
                EXPECT_EQ(run.files.count(name) ? run.files.at(name) : "(none)", "") << name;
            }
        }
    }
}

// Sound input gives no warning: the bundled example, and the real records with
// the station files beside them.
TEST(Warnings, NoneOnTheExampleOrTheRealRecords) {
    WorkDir dir;
    ASSERT_EQ(std::system(("'" KESP_EXAMPLE_GENERATOR "' '" + dir.path().string() + "'").c_str()), 0);
    // Uses the generator's own answers.txt, which the runs of the cases remove.
    const RunResult example = runKesp(dir, dir.read("answers.txt"));
    EXPECT_EQ(example.status, 0);
    EXPECT_EQ(example.errors, "");

    const fs::path data = sharedDir("data");
    // Comes after the checks on the example, so those are made even where the shared records are
    // absent.
    if (data.empty()) GTEST_SKIP() << "no ../shared/data beside the project";
    // A period within each record, zero flows made 0.01, index from index.txt, default requirement.
    const std::pair<const char*, const char*> records[] = {{"deckers.txt", "1947\n1968"},
                                                           {"frbroad.txt", "1901\n1999"},
                                                           {"verde.txt", "1989\n2022"},
                                                           {"yahara.txt", "1995\n2022"}};
    for (const auto& [record, years] : records) {
        SCOPED_TRACE(record);
        WorkDir run;
        // Copies just the one record and the two tables, so no file from another record's run is
        // present.
        for (const char* name : {record, "station.txt", "index.txt"}) fs::copy_file(data / name, run.path() / name);
        // One y more than in the example's answers, for the question about zero flows; the last
        // blank line answers the closing prompt.
        const RunResult r = runKesp(run, std::string(record) + "\n" + years + "\ny\ny\ny\n\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.errors, "");
    }
}

}  // namespace
}  // namespace kesp::e2e
