// Whole runs on a small record written here: the console and all five result
// files byte for byte. The record is the worked example of 23 daily flows at the
// start of 1990 (three peaks, recession index 40, 50 square miles), followed by
// flows that rise every day to the end of 1991, so that no further peak appears.
#include <iomanip>

#include "e2e/e2e_support.h"
#include "expected_texts.h"

namespace kesp::e2e {
namespace {

// Builds a small input directory, runs kesp in it with scripted answers, and compares the console
// and result files with texts put together by the helpers. The helpers take as parameters just
// what differs between a two-year and a one-year run: the recharge falls wholly in January 1990,
// so the other lines are common to both. prepare must come before runKesp, and the answers must
// stand in the order in which the program asks for them. Beyond the plain run, the tests cover a
// second run in the same directory, a summary file with no final line end, and a result file that
// cannot be written.
std::string exampleRecord() {
    // The counted peaks are 30 on day 5, 35 on day 10 and 40 on day 16. Day 21 rises to 36 as
    // well, but the flow falls only until day 23, while the expected rows put TS three days after
    // TP, so no fourth peak is counted.
    const int flows[] = {20, 18, 17, 16, 30, 28, 26, 25, 24, 35, 33, 31, 30, 29, 28, 40, 38, 36, 35, 34, 36, 35, 34};
    std::ostringstream file;
    file << "# worked example\nagency_cd\tsite_no\tdatetime\tflow\tcd\n5s\t15s\t20d\t14n\t10s\n";
    // February has 28 days because neither 1990 nor 1991 is a leap year. The record therefore
    // holds 730 days, the count that the console must show; another range of years would need leap
    // days here.
    const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int index = 0;
    double rising = 34.0;
    for (int year = 1990; year <= 1991; ++year)
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= monthDays[month - 1]; ++day, ++index) {
                // The width holds for one output only and is set again for the day, while the fill
                // character stays. The flows are written without a width and so get no leading
                // zeros.
                file << "XX\t0001\t" << year << '-' << std::setw(2) << std::setfill('0') << month << '-' << std::setw(2)
                     << day << '\t';
                if (index < 23) {
                    file << flows[index];
                } else {
                    // The step comes before the output, so the first flow after the list is 34.5,
                    // above the last listed 34, and the final day of 1991 gets 387.5. A constant
                    // flow would not do, because days without a rise count as recession.
                    rising += 0.5;
                    file << rising;
                }
                file << "\tA\n";
            }
    return file.str();
}

std::string headerLines() {
    std::string text;
    for (int i = 1; i <= 10; ++i) text += "header line " + std::to_string(i) + "\n";
    return text;
}

void prepare(const WorkDir& dir) {
    dir.write("example.txt", exampleRecord());
    // The spaces matter: the value is read by column, and here it ends in column 20, as it does in
    // the index row.
    dir.write("station.txt", headerLines() + "example.txt      50.\n");
    dir.write("index.txt", headerLines() + "example.txt     4000\n");  // 40.00 by its implied decimals
}

// The padding before the counts is fixed in the literals, so `counts` must have three digits to
// keep the columns. It serves for both lines because the record has no gap: days with data equal
// days in the interval. The table of years shows the whole record, so it stays the same when only
// 1990 is chosen.
std::string expectedConsole(const char* counts) {
    return test::kBanner + test::kNamePrompt +
           crlf({
               " READING FILE NAMED example.txt     ",
               " FIRST YEAR IN RECORD =         1990",
               "  LAST YEAR IN RECORD =         1991",
               "                  MONTH  ",
               "  YEAR   J F M A M J J A S O N D",
               "  1990   . . . . . . . . . . . .",
               "  1991   . . . . . . . . . . . .",
               "  ",
               "  COMPLETE RECORD = .      INCOMPLETE = X  ",
               "  ",
               " START IN WHICH YEAR? ",
               " END IN WHICH YEAR? ",
           }) +
           std::string(" NUMBER OF DAYS (WITH DATA) COUNTED =                     ") + counts + "\r\n" +
           " NUMBER OF DAYS THAT SHOULD BE IN THIS INTERVAL =         " + counts + "\r\n" +
           crlf({
               "  ",
               " READING FILE NAMED station.txt",
               " FILE NAME:example.txt     ",
               " DRAINAGE AREA:   50.00000    ",
               "  ",
           }) +
           test::kRecessionIndexQuestion +
           crlf({
               " READING FILE index.txt FOR RECESSION",
               " INDEX.",
               " RECESSION INDEX TO BE USED (DAYS/LOG Q) =    40.00000    ",
           }) +
           test::kRequirementQuestion +
           crlf({
               "  FINDING DAYS OF SUFFICIENT ANTECEDENT RECESSION",
               "  LOCATING FIRST RECESSION PERIOD",
               "  LOCATING PEAKS + REMAINING RECESSION PERIODS ",
               " NUMBER OF PEAKS=           3",
               "  ",
               "  ",
               " SUMMARY RESULTS WRITTEN TO FILE \"kespsum.txt\" ",
               "  ",
               "  ",
               " MONTHLY RESULTS ARE WRITTEN TO FILE \"kespmon.txt\" ",
               " ...AND QUARTER-YEAR RESULTS TO FILE \"kespqrt.txt\" ",
           }) +
           test::kClosing;
}

// Only the end year varies, since the three peaks lie in January 1990. The rows can be checked by
// hand: TBC is TP plus the critical time (5 + 8.576 = 13.58) and becomes TA of the next row, QC
// becomes the next QA, and DELQ is QC less QB (16.953 - 9.220 = 7.733).
std::string expectedPeaks(const char* endYear) {
    return test::kPeakFileNotice +
           crlf({
               " INPUT FILE = example.txt     ",
               std::string(" TIME PERIOD =         1990        ") + endYear,
               " K =   40.00000    ",
               " CRITICAL TIME =    8.576000    ",
               " REQMT OF ANT. RECESSION :            3",
               " ..TP...TS...TE.....TA.....TBC.....QP....QA.....QB....QC.......C.....DELQ....REC",
               " H..YEAR..MON",
               "    5    8    9    4.00   13.58   30.0 16.000  9.220 16.953  22.646  7.733  0.200  1990   1",
               "   10   13   15   13.58   18.58   35.0 16.953 12.713 21.157  24.728  8.444  0.218  1990   1",
               "   16   19   20   18.58   24.58   40.0 21.157 14.978 24.177  26.939  9.199  0.238  1990   1",
           });
}

// Takes one row for each year of the period. The total below them is fixed because 1991 adds
// nothing; it is the sum of the three REC values, 0.200 + 0.218 + 0.238 = 0.656, before rounding.
std::string expectedMonthly(std::initializer_list<std::string_view> rows) {
    std::string text = crlf({
        "   ",
        " STREAMFLOW FILE =                  example.txt     ",
        " RECESSION INDEX (DAYS/LOG CYCLE) =    40.00000    ",
        " REQUIREMENT OF ANT. RECESSION  =              3",
        " PROGRAM VERSION = 2.0, FEBRUARY 2012 ",
        "   ",
        "                         MONTHLY RECHARGE IN INCHES:",
        "          J     F     M     A     M     J     J     A     S     O     N     D   ",
        " YEAR",
    });
    text += crlf(rows);
    return text + crlf({
                      "  ",
                      "                 TOTAL OF MONTHLY AMOUNTS  =   0.6557705    ",
                      "  ",
                      "  RESULTS ON THE MONTHLY TIME SCALE SHOULD BE USED WITH CAUTION. ",
                      "  FILES KESPQRT.TXT AND KESPSUM.TXT GIVE RESULTS AT THE CORRECT  ",
                      "  TIME SCALES (QUARTER YEAR, YEAR, OR MORE).  ",
                  });
}

// Has the same form as the monthly text, but its requirement line is worded and spaced differently
// and no total follows the rows.
std::string expectedQuarterly(std::initializer_list<std::string_view> rows) {
    return crlf({
               "   ",
               " STREAMFLOW FILE =                  example.txt     ",
               " RECESSION INDEX (DAYS/LOG CYCLE) =    40.00000    ",
               " REQUIREMENT OF ANTEC. RECESSION =             3",
               " PROGRAM VERSION = 2.0, FEBRUARY 2012 ",
               "   ",
               "        QUARTER-YEAR RECHARGE IN INCHES:          ",
               "        --------------------------------          ",
               "          JAN-    APR-    JULY-   OCT-    YEAR    ",
               "          MAR     JUNE    SEPT    DEC     TOTAL   ",
           }) +
           crlf(rows);
}

using test::kWaterYearHeading;

// Uses one directory for both runs, because the point is what the second leaves of the first: the
// summary file grows and the other result files are replaced.
TEST(CompleteRun, TwoRunsInOneDirectory) {
    WorkDir dir;
    prepare(dir);

    // First run: both years.
    auto first = runKesp(dir, "example.txt\n1990\n1991\ny\ny\n\n");
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.errors, "");
    EXPECT_EQ(first.console, expectedConsole("730"));
    // The last column is a yearly mean: 0.6557705 inches over two years gives 0.328. The one-year
    // run below has the same total and gives 0.656.
    EXPECT_EQ(dir.read("kespsum.txt"), crlf({"example.txt   50.00  1990-1991     3          3      40.0      0.328"}));
    EXPECT_EQ(dir.read("kesppek.txt"), expectedPeaks("1991"));
    const char* monthly1990 = "  1990  0.66  0.00  0.00  0.00  0.00  0.00  0.00  0.00  0.00  0.00  0.00  0.00  0.66";
    const char* monthly1991 = "  1991  0.00  0.00  0.00  0.00  0.00  0.00  0.00  0.00  0.00  0.00  0.00  0.00  0.00";
    EXPECT_EQ(dir.read("kespmon.txt"), expectedMonthly({monthly1990, monthly1991}));
    const char* quarter1990 = "  1990    0.66    0.00    0.00    0.00    0.66";
    const char* quarter1991 = "  1991    0.00    0.00    0.00    0.00    0.00";
    EXPECT_EQ(dir.read("kespqrt.txt"), expectedQuarterly({quarter1990, quarter1991}));
    // October 1990 to September 1991 is the only water year that lies wholly within the two years.
    // It shows 0.00 because the peaks come before it.
    EXPECT_EQ(dir.read("kespWY.txt"), kWaterYearHeading + crlf({"Oct 1990 to Sept 1991       0.00"}));

    // Second run: one year. The summary file keeps the first line; the other four
    // hold only this run's shorter content.
    auto second = runKesp(dir, "example.txt\n1990\n1990\ny\ny\n\n");
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.console, expectedConsole("365"));
    EXPECT_EQ(dir.read("kespsum.txt"), crlf({"example.txt   50.00  1990-1991     3          3      40.0      0.328",
                                             "example.txt   50.00  1990-1990     3          3      40.0      0.656"}));
    EXPECT_EQ(dir.read("kesppek.txt"), expectedPeaks("1990"));
    EXPECT_EQ(dir.read("kespmon.txt"), expectedMonthly({monthly1990}));
    EXPECT_EQ(dir.read("kespqrt.txt"), expectedQuarterly({quarter1990}));
    // The single year 1990 contains no full October to September span, so only the heading is
    // left.
    EXPECT_EQ(dir.read("kespWY.txt"), kWaterYearHeading);
    // The full list also shows that no temporary file stays behind. The names are sorted by byte
    // value, which puts kespWY.txt before kespmon.txt.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"example.txt", "index.txt", "kespWY.txt", "kespmon.txt",
                                                     "kesppek.txt", "kespqrt.txt", "kespsum.txt", "station.txt"}));
}

TEST(CompleteRun, ASummaryFileWithoutItsLastLineEndGetsOneFirst) {
    WorkDir dir;
    prepare(dir);
    // Without a line end added first, the new row would run on from this text and the two would
    // become one line.
    dir.write("kespsum.txt", "line of an earlier run");
    auto r = runKesp(dir, "example.txt\n1990\n1990\ny\ny\n\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(
        dir.read("kespsum.txt"),
        "line of an earlier run\r\n" + crlf({"example.txt   50.00  1990-1990     3          3      40.0      0.656"}));
}

TEST(CompleteRun, AWriteFailureIsReportedAndNotTakenForSuccess) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
    WorkDir dir;
    prepare(dir);
    // On Linux each write to /dev/full fails with "no space left on device", so the link makes
    // this one result file fail while the directory itself stays writable.
    std::filesystem::create_symlink("/dev/full", dir.path() / "kespmon.txt");
    auto r = runKesp(dir, "example.txt\n1990\n1990\ny\ny\n\n");
    // Status 2 sets a failed write apart from status 1, which means that the input gave no
    // results.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.errors, "kesp: cannot write kespmon.txt: No space left on device\n");
    EXPECT_FALSE(r.console.ends_with(" Click the \"enter\" key to terminate. \r\n"));
}

}  // namespace
}  // namespace kesp::e2e
