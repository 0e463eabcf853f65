// Whole runs on the real daily-values records in ../shared/data, checked against
// figures the test works out itself from the record: the completeness table, the
// day counts, the recharge of the first peaks, and the agreement of the report
// totals with the peak-by-peak file.
#include <cmath>
#include <iomanip>
#include <map>

#include "e2e/e2e_support.h"
#include "expected_texts.h"

namespace kesp::e2e {
namespace {

// One case of the parameterized test. The run is given only the file name and the years; the area
// and index here feed the test's own recharge formula, so they must equal the values in the copied
// station.txt and index.txt.
struct Record {
    const char* file;
    // First and last calendar year of the run, both included. Every day between them needs a flow
    // in the record, or the day loop of the test stops at the first gap.
    int startYear;
    int endYear;
    float drainageArea;  // as listed in the station file of the data folder
    float recessionIndex;
};

const Record kRecords[] = {
    {"deckers.txt", 1947, 1968, 63.2f, 40.0f},
    {"frbroad.txt", 1901, 1999, 944.0f, 55.0f},
    {"verde.txt", 1989, 2022, 4671.0f, 80.0f},
    {"yahara.txt", 1995, 2022, 73.9f, 60.0f},
};

// Gregorian rule: 2000 is a leap year, 1900 is not, since it divides by 100 but not by 400.
bool leap(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }
// `month` must be 1 to 12, as it indexes the table directly.
int monthDays(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap(year) ? 29 : days[month - 1];
}

// Drops the CR of CRLF endings, so callers can compare lines and measure their widths without it.
// Empty lines are kept, which keeps offsets from a found line meaningful.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The record as the test reads it: flow by date, for the dates whose flow field is not empty.
struct DailyRecord {
    std::map<std::tuple<int, int, int>, double> flows;
    int firstYear = 0;
    int lastYear = 0;
};

// Reads only what follows the column heading: lines before one that begins with "agency" are
// passed over, and so is the format line right after it. A line of fewer than three tab-separated
// fields, such as a blank one, ends the reading.
DailyRecord parseRecord(const std::string& text) {
    DailyRecord record;
    bool inData = false;
    bool skipFormatLine = false;
    for (const std::string& line : splitLines(text)) {
        if (!inData) {
            if (line.rfind("agency", 0) == 0) inData = skipFormatLine = true;
            continue;
        }
        if (skipFormatLine) {
            skipFormatLine = false;
            continue;
        }
        std::vector<std::string> fields;
        std::istringstream in(line);
        std::string field;
        while (std::getline(in, field, '\t')) fields.push_back(field);
        if (fields.size() < 3) break;
        int y = std::stoi(fields[2].substr(0, 4)), m = std::stoi(fields[2].substr(5, 2)),
            d = std::stoi(fields[2].substr(8, 2));
        // The years come from every dated line, with or without a flow, so a year whose flows are
        // all empty still gets its row in the completeness table.
        if (record.firstYear == 0) record.firstYear = y;
        record.lastYear = y;
        // An empty field at the end of a line is not produced by getline, so the flow may be
        // missing altogether as well as empty. Both leave the date out of the map.
        if (fields.size() > 3 && !fields[3].empty()) record.flows[{y, m, d}] = std::stod(fields[3]);
    }
    return record;
}

// Builds the rows the console should show, one for each year of the whole record and not just of
// the period run. A single absent day turns its month from '.' to 'X'.
std::vector<std::string> completenessRows(const DailyRecord& record) {
    std::vector<std::string> rows;
    for (int y = record.firstYear; y <= record.lastYear; ++y) {
        std::ostringstream row;
        row << std::setw(6) << y << "  ";
        for (int m = 1; m <= 12; ++m) {
            bool complete = true;
            for (int d = 1; d <= monthDays(y, m); ++d) complete = complete && record.flows.count({y, m, d}) > 0;
            row << ' ' << (complete ? '.' : 'X');
        }
        rows.push_back(row.str());
    }
    return rows;
}

// A fixed-column field of a result line as a number; NaN for asterisks.
double field(const std::string& line, size_t first, size_t width) {
    // `first` counts columns from 1, as the layouts do: field(line, 82, 6) takes characters 81 to
    // 86 of the string.
    std::string text = line.substr(first - 1, width);
    if (text.find('*') != std::string::npos) return std::nan("");
    return std::stod(text);
}

// tp, ts, te and ta are positions in the series of days, counted from 1. The rows are filled by
// position, so the order of the members must match the braces in the test.
struct PeakLine {
    int tp, ts, te, year, month;
    double ta, c, delq, rech;
};

// GoogleTest finds this by argument lookup, so it must stay in Record's namespace; without it a
// failing case would print the struct as raw bytes.
void PrintTo(const Record& record, std::ostream* out) { *out << record.file; }

class RealRecord : public ::testing::TestWithParam<Record> {};

TEST_P(RealRecord, CompletesAndAgreesWithAnIndependentReading) {
    const fs::path data = sharedDir("data");
    if (data.empty()) GTEST_SKIP() << "no ../shared/data beside the project";
    const Record& rec = GetParam();
    WorkDir dir;
    for (const char* name : {rec.file, "station.txt", "index.txt"}) fs::copy_file(data / name, dir.path() / name);
    // The zero-flow question comes only for a period that has such days, so the number of answers
    // used can differ; the same four lines serve both cases.
    const std::string answers = std::string(rec.file) + "\n" + std::to_string(rec.startYear) + "\n" +
                                std::to_string(rec.endYear) + "\ny\ny\ny\ny\n";
    auto run = runKesp(dir, answers);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(run.console.ends_with(test::kClosing));
    const DailyRecord record = parseRecord(dir.read(rec.file));

    // The completeness table, row by row.
    std::vector<std::string> console = splitLines(run.console);
    auto heading = std::find(console.begin(), console.end(), "  YEAR   J F M A M J J A S O N D");
    ASSERT_NE(heading, console.end());
    std::vector<std::string> expectedRows = completenessRows(record);
    for (size_t i = 0; i < expectedRows.size(); ++i) EXPECT_EQ(*(heading + 1 + i), expectedRows[i]);
    // The line after the last expected row closes the table, so a surplus year would fail here.
    EXPECT_EQ(*(heading + 1 + expectedRows.size()), "  ");

    // The day counts: every day of the period has data.
    std::vector<double> series{0.0};  // positions from 1
    int expectedDays = 0;
    for (int y = rec.startYear; y <= rec.endYear; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= monthDays(y, m); ++d, ++expectedDays) {
                auto it = record.flows.find({y, m, d});
                // A gap must end the test, because every later position in `series` would be
                // shifted against the positions in kesppek.txt.
                ASSERT_NE(it, record.flows.end());
                // Zero flows become 0.01 cfs, the value the run takes when its question is
                // answered with y.
                series.push_back(it->second == 0.0 ? 0.01 : it->second);
            }
    std::ostringstream counts;
    counts << " NUMBER OF DAYS (WITH DATA) COUNTED =            " << std::setw(12) << expectedDays;
    EXPECT_NE(std::find(console.begin(), console.end(), counts.str()), console.end()) << counts.str();

    // The peak rows.
    std::vector<PeakLine> peaks;
    for (const std::string& line : splitLines(dir.read("kesppek.txt"))) {
        // A peak row is exactly 91 columns wide, from TP in columns 1-5 to the month in 88-91;
        // lines of other lengths are headings.
        if (line.size() != 91) continue;
        peaks.push_back({static_cast<int>(field(line, 1, 5)), static_cast<int>(field(line, 6, 5)),
                         static_cast<int>(field(line, 11, 5)), static_cast<int>(field(line, 82, 6)),
                         static_cast<int>(field(line, 88, 4)), field(line, 16, 8), field(line, 60, 8),
                         field(line, 68, 7), field(line, 75, 7)});
    }
    // Even a period of one year would need more than 3 peaks, so this also guarantees the four
    // rows that the loop below indexes.
    ASSERT_GT(peaks.size(), 3u * (rec.endYear - rec.startYear + 1));

    // The recharge of the first peaks, worked out in double precision from the flows.
    const double k = rec.recessionIndex;
    // Only the first peak takes its starting point from the printed row. Later ones continue from
    // the values worked out here, so an error in one peak carries into the next.
    double ta = peaks[0].ta, qa = series[static_cast<size_t>(ta)];
    double prevTbc = 0, prevTp = 0, prevC = 0, prevTa = 0, prevQa = 0;
    for (size_t p = 0; p < 4; ++p) {
        const PeakLine& row = peaks[p];
        // The critical time after the peak: with K = 40 it is 0.2144 x 40 = 8.576 days.
        double tbc = row.tp + 0.2144 * k;
        // Flow recedes by a factor of ten every K days.
        double qb = qa * std::pow(10.0, -(tbc - ta) / k);
        double sum = 0;
        for (int t = row.ts; t <= row.te; ++t) {
            // The flow to expect without this peak. Up to the previous critical time the previous
            // peak's recession still holds, with its own excess of C over the root of the days
            // since that peak; after it, the plain recession from ta. The first peak has no
            // predecessor, and its zeros must not be used.
            double expected = (p == 0 || t > prevTbc)
                                  ? qa * std::pow(10.0, -(t - ta) / k)
                                  : prevQa * std::pow(10.0, -(t - prevTa) / k) + prevC / std::sqrt(t - prevTp);
            sum += std::sqrt(t - row.tp) * (series[t] - expected);
        }
        // C is the mean, over the days TS to TE, of the excess flow times the root of the days
        // since the peak.
        double c = sum / (row.te - row.ts + 1);
        double delq = c / std::sqrt(tbc - row.tp);
        // 0.0743802 is twice 0.0371901, the inches that 1 cfs for a day makes over a square mile.
        // For DELQ = 10, K = 40 and 63.2 square miles this gives 29.752 / 145.52 = 0.204 inches.
        double rech = 0.0743802 * delq * k / (std::log(10.0) * rec.drainageArea);
        EXPECT_NEAR(row.rech, rech, 0.0006) << "peak " << p + 1;
        // A value too wide for its columns is printed as asterisks and read as NaN, which no
        // tolerance would accept.
        if (!std::isnan(row.delq)) {
            EXPECT_NEAR(row.delq, delq, 0.0006 + 1e-5 * std::fabs(delq)) << "peak " << p + 1;
        }
        if (!std::isnan(row.c)) {
            EXPECT_NEAR(row.c, c, 0.0006 + 1e-5 * std::fabs(c)) << "peak " << p + 1;
        }
        // Saved before ta and qa move on, since the next peak needs the old pair for its days
        // before this critical time.
        prevTbc = tbc, prevTp = row.tp, prevC = c, prevTa = ta, prevQa = qa;
        ta = tbc;
        qa = qb + delq;
    }

    // Every total of the reports against the peaks: sums of RECH by month, quarter,
    // year and water year, within the rounding of the printed values.
    std::map<std::pair<int, int>, std::pair<double, int>> byMonth;
    double total = 0;
    for (const PeakLine& p : peaks) {
        auto& cell = byMonth[{p.year, p.month}];
        cell.first += p.rech;
        cell.second += 1;
        total += p.rech;
    }
    // Sums a run of months that may cross into the next year: from October, i = 3 gives month 13,
    // which becomes January of the following year. Months without peaks add nothing.
    auto sumOver = [&](int fromYear, int fromMonth, int months) {
        double sum = 0;
        int count = 0;
        for (int i = 0; i < months; ++i) {
            int m = fromMonth + i, y = fromYear + (m - 1) / 12;
            m = (m - 1) % 12 + 1;
            auto it = byMonth.find({y, m});
            if (it != byMonth.end()) sum += it->second.first, count += it->second.second;
        }
        // Half a unit of the report's second decimal, plus half a unit of the third for each peak
        // summed: 20 peaks allow about 0.015.
        return std::make_pair(sum, 0.005 + 0.0005 * count + 1e-6);
    };
    std::map<int, std::string> yearTotalMon, yearTotalQrt;
    for (const std::string& line : splitLines(dir.read("kespmon.txt"))) {
        // A year's row is 6 columns for the year and 13 fields of 6, twelve months and the total.
        if (line.size() != 84) continue;
        int year = static_cast<int>(field(line, 1, 6));
        for (int m = 1; m <= 12; ++m) {
            auto [sum, tolerance] = sumOver(year, m, 1);
            EXPECT_NEAR(field(line, 7 + 6 * (m - 1), 6), sum, tolerance) << year << "-" << m;
        }
        auto [sum, tolerance] = sumOver(year, 1, 12);
        EXPECT_NEAR(field(line, 79, 6), sum, tolerance) << year;
        yearTotalMon[year] = line.substr(78);
    }
    for (const std::string& line : splitLines(dir.read("kespqrt.txt"))) {
        if (line.size() != 46) continue;
        int year = static_cast<int>(field(line, 1, 6));
        for (int q = 0; q < 4; ++q) {
            auto [sum, tolerance] = sumOver(year, 1 + 3 * q, 3);
            EXPECT_NEAR(field(line, 7 + 8 * q, 8), sum, tolerance) << year << " quarter " << q + 1;
        }
        // The last six characters of the eight-column total, the same width as the monthly
        // report's, so the two texts can be compared directly.
        yearTotalQrt[year] = line.substr(40);
    }
    EXPECT_EQ(yearTotalMon.size(), static_cast<size_t>(rec.endYear - rec.startYear + 1));
    // A year missing from the quarterly file yields an empty text here and so fails.
    for (const auto& [year, text] : yearTotalMon) EXPECT_EQ(yearTotalQrt[year], text) << year;
    int waterYears = 0;
    for (const std::string& line : splitLines(dir.read("kespWY.txt"))) {
        if (line.rfind("Oct ", 0) != 0) continue;
        int year = static_cast<int>(field(line, 18, 4));
        // A water year is named by the year it ends in and starts the October before.
        auto [sum, tolerance] = sumOver(year - 1, 10, 12);
        EXPECT_NEAR(field(line, 25, 8), sum, tolerance) << "water year " << year;
        ++waterYears;
    }
    // Only water years wholly inside the period are listed, one fewer than its calendar years: 21
    // for 1947 to 1968.
    EXPECT_EQ(waterYears, rec.endYear - rec.startYear);
    std::string summary = dir.read("kespsum.txt");
    // One line of 68 columns and its CRLF.
    ASSERT_EQ(summary.size(), 70u);
    const int years = rec.endYear - rec.startYear + 1;
    EXPECT_NEAR(field(summary, 58, 11), total / years, 0.0005 + 0.0005 * peaks.size() / years);
    EXPECT_EQ(static_cast<size_t>(field(summary, 40, 8)), peaks.size());
}

// Cases are named by the file name up to the dot, as test names may not hold one.
INSTANTIATE_TEST_SUITE_P(SharedData, RealRecord, ::testing::ValuesIn(kRecords), [](const auto& param) {
    return std::string(param.param.file).substr(0, std::string(param.param.file).find('.'));
});

TEST(RealRecordWithIce, EndsWithTheLineOfTheFirstWordAndRunsOnceFixed) {
    const fs::path data = sharedDir("data");
    if (data.empty()) GTEST_SKIP() << "no ../shared/data beside the project";
    WorkDir dir;
    for (const char* name : {"wbdelaw.txt", "station.txt", "index.txt"}) fs::copy_file(data / name, dir.path() / name);
    auto run = runKesp(dir, "wbdelaw.txt\n2006\n2006\ny\ny\ny\ny\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors,
              "kesp: wbdelaw.txt, line 137: a value that is not a valid number: \"Ice\"\n"
              "kesp: hint: the record holds the word \"Ice\" where a flow is: kesp-import wbdelaw.txt "
              "writes a copy of it in which such days are days without data\n");

    // With the ice days left empty, as a hydrologist would mend the file, the run
    // completes; the record of 2006 is not complete, so the summary line is marked.
    std::string text = dir.read("wbdelaw.txt");
    // Each pass removes one "Ice" and keeps both tabs, so the flow field is empty and the
    // qualifier stays in its column. Only the copy in the work directory is changed.
    for (size_t at; (at = text.find("\tIce\t")) != std::string::npos;) text.replace(at, 5, "\t\t");
    dir.write("wbdelaw.txt", text);
    auto fixed = runKesp(dir, "wbdelaw.txt\n2006\n2006\ny\ny\ny\ny\n");
    EXPECT_EQ(fixed.status, 0) << fixed.errors;
    EXPECT_EQ(dir.read("kespsum.txt"), "wbdelaw.txt  332.00  2006-2006 *** record is not complete *** \r\n");
}

}  // namespace
}  // namespace kesp::e2e

namespace kesp::e2e {
namespace {

// 1900 counts as a leap year: a record without 29 February 1900 has a break there.
// 1900 is a common year: a record without 29 February 1900 is complete there.
TEST(RealRecordAcross1900, APeriodFrom1896RunsToItsReports) {
    const fs::path data = sharedDir("data");
    if (data.empty()) GTEST_SKIP() << "no ../shared/data beside the project";
    WorkDir dir;
    for (const char* name : {"frbroad.txt", "station.txt", "index.txt"}) fs::copy_file(data / name, dir.path() / name);
    auto run = runKesp(dir, "frbroad.txt\n1896\n1999\ny\ny\n\n");
    EXPECT_EQ(run.status, 0) << run.errors;
    // Twelve dots show that February 1900 was held complete with 28 days.
    EXPECT_NE(run.console.find("  1900   . . . . . . . . . . . .\r\n"), std::string::npos);
    EXPECT_NE(run.console.find(" NUMBER OF PEAKS="), std::string::npos);
    EXPECT_TRUE(dir.read("kespsum.txt").starts_with("frbroad.txt"));
}

// The station dialogue on a real record with station files written here: the
// index typed, the requirement raised after a refused answer, and the time limit.
TEST(RealRecordStation, TheRequirementDialogueWithFilesWrittenByTheTest) {
    const fs::path data = sharedDir("data");
    if (data.empty()) GTEST_SKIP() << "no ../shared/data beside the project";
    WorkDir dir;
    fs::copy_file(data / "yahara.txt", dir.path() / "yahara.txt");
    std::string header;
    for (int i = 1; i <= 10; ++i) header += "header " + std::to_string(i) + "\r\n";
    // The two names differ only in case and the wrong one comes first; the expected area of 73.9
    // shows that the match heeds case.
    dir.write("station.txt", header + "Yahara.txt     100.0\r\nyahara.txt      73.9\r\n");
    // Headers alone: the station has no index here, so it has to be typed.
    dir.write("index.txt", header);
    // After the years: n and 12.5 give the index, n asks to change the requirement, 5 is refused
    // as outside 0 to 3, 1 raises it from 3 to 4, and the empty line answers the time limit box.
    auto run = runKesp(dir, "yahara.txt\n2000\n2001\nn\n12.5\nn\n5\n1\n\n");
    EXPECT_EQ(run.status, 0) << run.errors;
    const std::string from = " READING FILE NAMED station.txt\r\n";
    size_t at = run.console.find(from);
    ASSERT_NE(at, std::string::npos);
    const std::string expected =
        crlf({
            " READING FILE NAMED station.txt",
            " FILE NAME:yahara.txt      ",
            " DRAINAGE AREA:   73.90000    ",
            "  ",
        }) +
        test::kRecessionIndexQuestion +
        crlf({
            " ENTER RECESSION INDEX (DAYS/LOGQ):",
        }) +
        test::kRequirementQuestion +
        crlf({
            "  ", "  ", " BY DEFAULT, THE REQUIREMENT OF ANTECEDENT RECESSION",
            " IS THE FOLLOWING, IN DAYS ...............            3", "  ",
            " NOTE: AN INCREASE IN THIS VARIABLE CAN REDUCE THE ",
            " INFLUENCE OF ERRORS DUE TO DIRECT SURFACE RUNOFF  ",
            " BUT MAY ALSO INDUCE OTHER ERRORS BECAUSE THERE WILL",
            " BE A REDUCTION IN THE NUMBER OF PEAKS THAT ARE     ", " DETECTED. ", "  ",
            " ENTER THE NUMBER OF DAYS BY WHICH THE        ", " REQUIREMENT OF ANTECEDENT RECESSION IS       ",
            " TO BE INCREASED, OR SPECIFY ZERO IF YOU      ",
            " WANT IT TO REMAIN UNCHANGED:                 ", "              (ENTER 1, 2, 3, OR 0)           ",
            " SPECIFY CHANGING THE REQUIREMENT OF ANTECEDENT", " RECESSION BY 1, 2, OR 3 OR ELSE ENTER 0.      ",
            // The critical time of 0.2144 x 12.5 = 2.68 days lies below the requirement of 4.
        }) +
        test::kTimeLimitBox + crlf({"  FINDING DAYS OF SUFFICIENT ANTECEDENT RECESSION"});
    // Compared as one block, so a line added, lost or moved within the dialogue fails; what
    // follows the block is not looked at.
    EXPECT_EQ(run.console.substr(at, expected.size()), expected);
    EXPECT_NE(dir.read("kesppek.txt").find(" REQMT OF ANT. RECESSION :            4\r\n"), std::string::npos);
}

}  // namespace
}  // namespace kesp::e2e
