#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/antecedent_flags.h"
#include "analysis/monthly_recharge.h"
#include "analysis/peaks.h"
#include "analysis/recharge.h"
#include "station/antecedent.h"

namespace kesp {
namespace {

// A series of the given flows on consecutive days from 1 January 1990.
std::unique_ptr<DaySeries> seriesOf(const std::vector<float>& flows) {
    auto series = std::make_unique<DaySeries>();
    for (size_t i = 0; i < flows.size(); ++i) series->flow[i + 1] = flows[i];
    series->firstDay = dayNumber(1990, 1, 1);
    series->count = static_cast<std::int32_t>(flows.size());
    return series;
}

// The flags of days 1 to count as a table shows them.
std::string flagsOf(const DaySeries& series) {
    std::string flags;
    for (std::int32_t i = 1; i <= series.count; ++i) flags += series.flag[i];
    return flags;
}

std::string flagsOf(const std::vector<float>& flows, int requirement) {
    auto series = seriesOf(flows);
    // Flags left from before are no flags: every day is marked anew.
    for (std::int32_t i = 1; i <= series->count; ++i) series->flag.set(i, true);
    markAntecedentRecession(*series, requirement);
    return flagsOf(*series);
}

TEST(MarkAntecedentRecession, ADayNeedsRequirementChangesWithoutARise) {
    EXPECT_EQ(flagsOf({1, 2, 1, 1, 3}, 1), "  ** ");
    EXPECT_EQ(flagsOf({9, 8, 7, 10, 9, 8, 7}, 3), "      *");
    EXPECT_EQ(flagsOf({9, 8, 7, 12, 12, 11}, 2), "  *  *");
    EXPECT_EQ(flagsOf({5, 5, 5, 5, 5}, 2), "  ***");
    EXPECT_EQ(flagsOf({9, 8, 7}, 3), "   ");
    // A rise of 0.1 into day 5 leaves days 5 to 7 blank; day 8 is the first that can carry "*" again.
    EXPECT_EQ(flagsOf({9, 8, 7, 6, 6.1f, 6, 5, 4, 3}, 3), "   *   **");
    EXPECT_EQ(flagsOf({}, 1), "");
}

// The flags written 64 days at a time are those of the days taken one by one: on
// series of every length around the words' bounds, of flows that rise, fall, stay
// level and are not numbers, for requirements from below 1 to beyond a word. And
// the search for the next flagged or unflagged day finds what a look at each day finds.
TEST(MarkAntecedentRecession, TheWordsGiveWhatTheDaysGiveOneByOne) {
    std::uint32_t state = 2718;
    const auto next = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    auto words = std::make_unique<DaySeries>();
    auto days = std::make_unique<DaySeries>();
    const std::int32_t counts[] = {0, 1, 2, 3, 62, 63, 64, 65, 66, 127, 128, 129, 200, 1000, DAY_SERIES_CAPACITY};
    const std::int32_t requirements[] = {-3, 0, 1, 2, 3, 4, 5, 7, 8, 9, 31, 62, 63, 64, 65, 66, 100, 500, INT32_MAX};
    for (int trial = 0; trial < 600; ++trial) {
        const std::int32_t count =
            trial < 300 ? counts[trial % std::size(counts)] : static_cast<std::int32_t>(next() % 700);
        const std::int32_t a = requirements[next() % std::size(requirements)];
        // Long falls broken by rises, level stretches and now and then a NaN.
        float flow = 100.0f;
        for (std::int32_t i = 1; i <= count; ++i) {
            const std::uint32_t r = next() % 100;
            flow = r < 8    ? flow * 1.5f
                   : r < 20 ? flow
                   : r < 21 ? std::numeric_limits<float>::quiet_NaN()
                            : (std::isnan(flow) ? 50.0f : flow * 0.97f);
            words->flow[i] = days->flow[i] = flow;
        }
        words->count = days->count = count;
        for (std::int32_t i = 0; i <= std::min(count + 64, DAY_SERIES_CAPACITY); ++i) {
            words->flag.set(i, next() % 2 == 0);  // what an earlier run left
            days->flag.set(i, words->flag.test(i));
        }
        markAntecedentRecession(*words, a);
        markAntecedentRecessionDayByDay(*days, a);
        for (std::int32_t i = 1; i <= count; ++i)
            ASSERT_EQ(words->flag.test(i), days->flag.test(i))
                << "day " << i << " of " << count << ", requirement " << a;
        for (int k = 0; k < 20 && count > 0; ++k) {
            const std::int32_t from = 1 + static_cast<std::int32_t>(next() % static_cast<std::uint32_t>(count + 1));
            const std::int32_t end = std::min(count + 1, from + static_cast<std::int32_t>(next() % 300));
            for (bool flagged : {true, false}) {
                std::int32_t plain = from;
                while (plain < end && days->flag.test(plain) != flagged) ++plain;
                ASSERT_EQ(words->flag.find(from, end, flagged), plain) << from << " to " << end;
            }
        }
    }
}

struct PeakRun {
    EndReason end;
    std::unique_ptr<PeakTable> peaks;
};

PeakRun locate(const std::vector<float>& flows, int requirement, int timeLimit, float index = 40.0f) {
    auto series = seriesOf(flows);
    markAntecedentRecession(*series, requirement);
    PeakRun run{EndReason::None, std::make_unique<PeakTable>()};
    std::int32_t firstAfter = 0;
    run.end = locateFirstRecession(*series, *run.peaks, firstAfter);
    if (run.end == EndReason::None) run.end = locatePeaks(*series, index, timeLimit, firstAfter, *run.peaks);
    return run;
}

TEST(LocatePeaks, TheThreeEndings) {
    auto rising = locate({1, 2, 3, 4, 5, 6}, 1, 3);
    EXPECT_EQ(rising.end, EndReason::NoRecessions);
    auto falling = locate({1, 5, 4, 3, 2, 1}, 1, 3);
    EXPECT_EQ(falling.end, EndReason::NoEndOfFirstRecession);
    EXPECT_EQ(locate({}, 1, 3).end, EndReason::NoRecessions);
}

TEST(LocatePeaks, TheLaterOfTwoEqualFlowsIsThePeakAndTheRecessionIsCut) {
    auto run = locate({9, 8, 7, 12, 12, 11, 10, 9, 8, 7, 8, 9}, 2, 3);
    ASSERT_EQ(run.end, EndReason::None);
    EXPECT_EQ(run.peaks->peakCount, 1);
    const PeakRow& row = run.peaks->rows[1];
    EXPECT_EQ(row.TA, 3.0f);
    EXPECT_EQ(row.QA, 7.0f);
    EXPECT_EQ(row.TP, 5.0f);
    EXPECT_EQ(row.QP, 12.0f);
    EXPECT_EQ(row.TS, 6);
    EXPECT_EQ(row.TE, 8);
    EXPECT_EQ(row.TBC, 13.5760002f);  // 5 + 0.214399993 x 40 in double, then to float
    // Without the last day the recession period ends on day N - 1: not counted.
    EXPECT_EQ(locate({9, 8, 7, 12, 12, 11, 10, 9, 8, 7, 8}, 2, 3).peaks->peakCount, 0);
    // A recession reaching day N: not counted either.
    EXPECT_EQ(locate({9, 8, 7, 10, 9, 8, 7}, 2, 3).peaks->peakCount, 0);
}

TEST(LocatePeaks, TheRecessionDaysUsedForAPeak) {
    // A recession period of one day: TS = TE.
    auto one = locate({9, 8, 12, 10, 14, 13, 15}, 1, 5);
    ASSERT_EQ(one.peaks->peakCount, 1);
    EXPECT_EQ(one.peaks->rows[1].TP, 3.0f);
    EXPECT_EQ(one.peaks->rows[1].TS, 4);
    EXPECT_EQ(one.peaks->rows[1].TE, 4);
    // A recession period that begins more than the time limit after the peak: only its first day.
    auto late = locate({10, 9, 8, 20, 15, 16, 15, 14, 13, 12, 20, 21, 22}, 2, 2);
    ASSERT_EQ(late.peaks->peakCount, 1);
    EXPECT_EQ(late.peaks->rows[1].TP, 4.0f);
    EXPECT_EQ(late.peaks->rows[1].TS, 8);
    EXPECT_EQ(late.peaks->rows[1].TE, 8);
    auto later = locate({9, 8, 12, 11, 10, 9, 8, 7, 6, 5, 9, 10}, 1, 2);
    ASSERT_EQ(later.peaks->peakCount, 1);
    EXPECT_EQ(later.peaks->rows[1].TS, 4);
    EXPECT_EQ(later.peaks->rows[1].TE, 5);  // TP + the time limit
}

TEST(LocatePeaks, AtMost5999PeaksAreCounted) {
    std::vector<float> alternating;
    for (int i = 0; i < 12003; ++i) alternating.push_back(i % 2 == 0 ? 10.0f : 5.0f);
    auto counted = locate(alternating, 1, 1);
    ASSERT_EQ(counted.end, EndReason::None);
    EXPECT_EQ(counted.peaks->peakCount, 5999);
    EXPECT_EQ(counted.peaks->rows[5999].TP, 11999.0f);
    alternating.push_back(10.0f);
    auto tooMany = locate(alternating, 1, 1);
    EXPECT_EQ(tooMany.end, EndReason::TooManyPeaks);
}

TEST(ComputePeakRecharge, TheWorkedExampleInEveryColumn) {
    const std::vector<float> flows = {20, 18, 17, 16, 30, 28, 26, 25, 24, 35, 33, 31,
                                      30, 29, 28, 40, 38, 36, 35, 34, 36, 35, 34};
    const float k = 40.0f;
    const float area = 50.0f;
    const std::int32_t requirement = defaultAntecedentRequirement(area).value_or(0);
    ASSERT_EQ(requirement, 3);
    ASSERT_EQ(recessionTimeLimit(k, requirement).days, 8);
    auto run = locate(flows, requirement, 8, k);
    ASSERT_EQ(run.peaks->peakCount, 3);
    auto series = seriesOf(flows);
    computePeakRecharge(*series, k, area, *run.peaks);

    // The rows worked out by hand to four digits (the second value of each pair),
    // and the single-precision values the program stores, exactly (the first): a
    // change of rounding anywhere in the arithmetic changes these.
    struct Value {
        float exact, byHand;
    };
    struct Expected {
        float TP, TS, TE;
        Value TBC, TA, QA, QB, C, DELQ, QC, RECH;
    };
    // clang-format off
    const Expected rows[] = {
        {5, 8, 9, {0x1.b26e98p+3f, 13.58f}, {0x1p+2f, 4}, {0x1p+4f, 16}, {0x1.270856p+3f, 9.220f},
         {0x1.6a552cp+4f, 22.65f}, {0x1.eee8a2p+2f, 7.733f}, {0x1.0f3e54p+4f, 16.95f}, {0x1.994458p-3f, 0.1998f}},
        {10, 13, 15, {0x1.29374cp+4f, 18.58f}, {0x1.b26e98p+3f, 13.58f}, {0x1.0f3e54p+4f, 16.95f},
         {0x1.96ceccp+3f, 12.71f}, {0x1.8ba66p+4f, 24.73f}, {0x1.0e3552p+3f, 8.444f}, {0x1.52821p+4f, 21.16f},
         {0x1.bee66p-3f, 0.2182f}},
        {16, 19, 20, {0x1.89374cp+4f, 24.58f}, {0x1.29374cp+4f, 18.58f}, {0x1.52821p+4f, 21.16f},
         {0x1.df4a6ap+3f, 14.98f}, {0x1.af04fep+4f, 26.94f}, {0x1.265d28p+3f, 9.199f}, {0x1.82d3c8p+4f, 24.18f},
         {0x1.e6d9dep-3f, 0.2377f}},
    };
    // clang-format on
    auto near4 = [](float got, float want) { return std::fabs(got - want) <= 0.0005f * std::fabs(want) + 1e-6f; };
    for (int p = 1; p <= 3; ++p) {
        SCOPED_TRACE("row " + std::to_string(p));
        const PeakRow& row = run.peaks->rows[p];
        const Expected& e = rows[p - 1];
        EXPECT_EQ(row.TP, e.TP);
        EXPECT_EQ(row.TS, static_cast<int>(e.TS));
        EXPECT_EQ(row.TE, static_cast<int>(e.TE));
        const std::pair<float, Value> columns[] = {{row.TBC, e.TBC}, {row.TA, e.TA},    {row.QA, e.QA},
                                                   {row.QB, e.QB},   {row.C, e.C},      {row.DELQ, e.DELQ},
                                                   {row.QC, e.QC},   {row.RECH, e.RECH}};
        for (const auto& [got, want] : columns) {
            EXPECT_EQ(got, want.exact);
            EXPECT_PRED2(near4, want.exact, want.byHand);
        }
    }
    EXPECT_EQ(run.peaks->totalRecharge, 0x1.4fc126p-1f);  // 0.6558
    EXPECT_EQ(run.peaks->totalRecharge, run.peaks->rows[1].RECH + run.peaks->rows[2].RECH + run.peaks->rows[3].RECH);
    // Each row is anchored on the stored point of the row before it.
    EXPECT_EQ(run.peaks->rows[2].TA, run.peaks->rows[1].TBC);
    EXPECT_EQ(run.peaks->rows[3].QA, run.peaks->rows[2].QC);
}

TEST(ComputePeakRecharge, ARecessionBelowTheCurveGivesANegativeRecharge) {
    // The recession after the peak falls faster than the first recession curve.
    auto run = locate({20, 18, 17, 16, 30, 10, 8, 6, 9, 12}, 3, 8, 40.0f);
    ASSERT_EQ(run.peaks->peakCount, 1);
    auto series = seriesOf({20, 18, 17, 16, 30, 10, 8, 6, 9, 12});
    computePeakRecharge(*series, 40.0f, 50.0f, *run.peaks);
    EXPECT_LT(run.peaks->rows[1].RECH, 0.0f);
    EXPECT_EQ(run.peaks->totalRecharge, run.peaks->rows[1].RECH);

    auto none = std::make_unique<PeakTable>();
    computePeakRecharge(*series, 40.0f, 50.0f, *none);
    EXPECT_EQ(none->totalRecharge, 0.0f);
}

TEST(SumMonthlyRecharge, CreditsThePeakMonthAndMarksIncompleteMonths) {
    std::vector<float> flows(400, 1.0f);
    auto series = seriesOf(flows);
    auto peaks = std::make_unique<PeakTable>();
    auto addPeak = [&](int day, float rech) {
        PeakRow& row = peaks->rows[++peaks->peakCount];
        row.TP = static_cast<float>(day);
        row.TS = day + 1;
        row.TE = day + 5;
        row.RECH = rech;
    };
    addPeak(3, 0.25f);    // 3 January 1990
    addPeak(20, 0.5f);    // 20 January 1990: summed with the first
    addPeak(31, 0.125f);  // 31 January: its recession runs into February
    addPeak(45, -0.03f);  // 14 February: a negative recharge
    addPeak(70, 1.0f);    // 11 March, a month marked incomplete
    addPeak(370, 0.75f);  // 5 January 1991
    CompletenessMarks marks;
    marks.at(100, 1) = '.';
    marks.at(100, 3) = 'X';
    marks.at(90, 7) = 'X';  // a marked month outside the period
    auto monthly = std::make_unique<MonthlyRecharge>();
    monthly->at(50, 5) = 3.0f;  // whatever it held before is cleared
    auto grid = std::make_unique<DailyFlowGrid>();
    // The period is the record: no month outside it to mark.
    sumMonthlyRecharge(*peaks, *series, marks, *grid, {1990, 1991}, 1990, 1991, *monthly);
    EXPECT_EQ(monthly->at(100, 1), 0.875f);
    EXPECT_EQ(monthly->at(100, 2), -0.03f);
    EXPECT_EQ(monthly->at(100, 3), INCOMPLETE_MONTH_VALUE);
    EXPECT_EQ(monthly->at(101, 1), 0.75f);
    EXPECT_EQ(monthly->at(90, 7), INCOMPLETE_MONTH_VALUE);
    EXPECT_EQ(monthly->at(50, 5), 0.0f);
    EXPECT_EQ(monthly->at(100, 4), 0.0f);
}

// The years of the period that the completeness table does not show: a month with
// a day missing among its real dates is incomplete, one with every day is not.
TEST(SumMonthlyRecharge, MonthsOfThePeriodOutsideTheRecordYears) {
    auto grid = std::make_unique<DailyFlowGrid>();
    auto fillMonth = [&](int year, int month) {
        for (int day = 1; day <= daysInMonth(year, month); ++day) grid->at(year - YEAR_SLOT_OFFSET, month, day) = 5.0f;
    };
    // Record 1995-1996; the file also holds all of March 1993 and the 28 days of
    // February 1900, and all of June 1998 but its 30th.
    for (int month = 1; month <= 12; ++month) fillMonth(1995, month), fillMonth(1996, month);
    fillMonth(1993, 3);
    fillMonth(1900, 2);
    fillMonth(1998, 6);
    grid->at(1998 - YEAR_SLOT_OFFSET, 6, 30) = MISSING_FLOW;
    markNonexistentDays(*grid, 1995, 1996);
    const CompletenessMarks marks;  // the marks step is tested above
    const auto series = seriesOf({1.0f});
    const auto none = std::make_unique<PeakTable>();
    struct Case {
        const char* what;
        RecordYears record;
        int startYear, endYear;
        std::vector<std::pair<int, int>> complete;  // (year, month) not marked
        std::vector<std::pair<int, int>> marked;
    };
    const Case cases[] = {
        {"before the record", {1995, 1996}, 1992, 1996, {{1993, 3}, {1995, 1}}, {{1992, 1}, {1993, 2}, {1994, 12}}},
        {"after the record", {1995, 1996}, 1995, 1999, {{1996, 12}}, {{1997, 1}, {1998, 6}, {1999, 12}}},
        {"February 1900 has 28 days", {1995, 1996}, 1900, 1900, {{1900, 2}}, {{1900, 1}, {1900, 3}}},
        {"first line later than the last", {1996, 1995}, 1995, 1996, {{1995, 1}, {1996, 12}}, {}},
        {"first line later than the last, March 1993", {1996, 1995}, 1993, 1993, {{1993, 3}}, {{1993, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto monthly = std::make_unique<MonthlyRecharge>();
        sumMonthlyRecharge(*none, *series, marks, *grid, c.record, c.startYear, c.endYear, *monthly);
        for (auto [year, month] : c.complete) EXPECT_EQ(monthly->at(year - YEAR_SLOT_OFFSET, month), 0.0f) << year;
        for (auto [year, month] : c.marked)
            EXPECT_EQ(monthly->at(year - YEAR_SLOT_OFFSET, month), INCOMPLETE_MONTH_VALUE) << year << "-" << month;
    }
    // The months of the record years keep their values: only the marks step sets them.
    auto monthly = std::make_unique<MonthlyRecharge>();
    sumMonthlyRecharge(*none, *series, marks, *grid, {1995, 1996}, 1990, 2000, *monthly);
    EXPECT_EQ(monthly->at(1995 - YEAR_SLOT_OFFSET, 6), 0.0f);
}

}  // namespace
}  // namespace kesp
