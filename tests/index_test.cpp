// kesp-index's computing: the recession segments, their fit, the estimate from
// them, and the tables and page made of a study.
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "analysis/run_settings.h"
#include "kesp_index/page.h"
#include "kesp_index/study.h"
#include "kesp_index/tables.h"
#include "record/daily_values.h"
#include "station/antecedent.h"
#include "station/station_file.h"
#include "support/synthetic_record.h"

namespace kesp {
namespace {

// A record of the flows given, day by day from 1 January of `firstYear`; NaN: no data.
FlowRecord recordOf(const std::vector<float>& flows, std::int32_t firstYear = 2001) {
    FlowRecord r;
    r.firstYear = firstYear;
    r.firstDay = dayNumber(firstYear, 1, 1);
    r.flow = flows;
    // The last year is asked of the record itself, so the first day and the flows must be in place
    // before this line. 400 flows from 2001 end in 2002.
    r.lastYear = r.year(r.days() - 1);
    return r;
}

// A daily-values text read by kesp's reader, as kesp-index reads it.
FlowRecord readRecordText(const std::string& text) {
    auto grid = std::make_unique<DailyFlowGrid>();
    std::istringstream in(text);
    LineSource lines = LineSource::ofFile(in, "synthetic.txt");
    const RecordReading reading = readDailyValues(lines, *grid);
    // EXPECT rather than ASSERT: a gtest ASSERT returns without a value and does not compile in a
    // function that returns a record. A bad end is therefore reported as a failure and the reading
    // goes on to the next line.
    EXPECT_EQ(reading.end(), EndReason::None);
    return flowRecordOfPeriod(*grid, reading.years.first, reading.years.last);
}

// Appends `days` days of a recession from `from` cfs with index k.
void recede(std::vector<float>& flows, double from, double k, int days) {
    // Day 0 holds `from` itself and the flow falls tenfold every k days: from 400 with k 30, day
    // 30 has 40. `k` is a double, so the integer `t` is divided without being cut to a whole
    // number.
    for (int t = 0; t < days; ++t) flows.push_back(static_cast<float>(from * std::pow(10.0, -t / k)));
}

// A low start, a rise to a peak, a recession of `days` days with index k, then a rise.
std::vector<float> oneRecession(double k, int days, double peak = 400.0) {
    // Tests count on this layout: indices 0 to 2 are the low start, the peak is index 3, and the
    // last day of the recession is index 3 + days - 1. For 40 days that is index 42, and the rise
    // to three times that day's flow is index 43.
    std::vector<float> flows = {50.0f, 60.0f, 200.0f};
    recede(flows, peak, k, days);
    flows.push_back(flows.back() * 3.0f);
    flows.push_back(flows.back() * 0.9f);
    return flows;
}

// ----------------------------------------------------------------------------
// Synthetic records of known K: the estimate within 5 per cent of the true K and
// the interquartile range holding it, on every record.

struct SyntheticCase {
    double k;
    std::int32_t years;
    double fastK;
    double stormsPerYear;
    double seasonality;
};

// Gives 24 specifications. The five quantities written out in the rows set the recession and the
// weather; the others are worked out from the row number by remainders, so they vary from row to
// row but are the same on each run. Inserting a row in the middle shifts the seed, first year,
// wettest day, storm size and gaps of the rows after it, and so changes their records.
std::vector<test::SyntheticSpec> syntheticTable() {
    // K from 15 to 150 days per log cycle, 10 to 30 years, faster stores of 2 to 6
    // days per log cycle, 20 to 60 storms a year, dry seasons of every strength.
    const SyntheticCase cases[] = {
        {15, 10, 2.0, 20, 0.3},  {17, 17, 4.5, 31, 0.9},  {20, 24, 2.5, 42, 0.8},  {23, 10, 5.0, 53, 0.7},
        {26, 17, 3.0, 23, 0.6},  {30, 24, 5.5, 34, 0.5},  {34, 10, 3.5, 45, 0.4},  {38, 17, 6.0, 56, 0.3},
        {43, 24, 4.0, 26, 0.9},  {48, 10, 2.0, 37, 0.8},  {54, 17, 4.5, 48, 0.7},  {60, 24, 2.5, 59, 0.6},
        {67, 10, 5.0, 29, 0.5},  {75, 17, 3.0, 40, 0.4},  {84, 24, 5.5, 51, 0.3},  {94, 10, 3.5, 21, 0.9},
        {105, 17, 6.0, 32, 0.8}, {118, 24, 4.0, 43, 0.7}, {132, 10, 2.0, 54, 0.6}, {150, 17, 4.5, 24, 0.5},
        {15, 24, 2.5, 35, 0.4},  {40, 30, 5.0, 46, 0.3},  {90, 30, 3.0, 57, 0.9},  {150, 30, 5.5, 27, 0.8},
    };
    std::vector<test::SyntheticSpec> table;
    int i = 0;
    for (const SyntheticCase& c : cases) {
        test::SyntheticSpec s;
        s.k = c.k;
        s.years = c.years;
        s.fastK = c.fastK;
        s.stormsPerYear = c.stormsPerYear;
        s.seasonality = c.seasonality;
        // Seeds run from 1000 to 1023, one to a row, so no two records share a random sequence and
        // a failing one can be made again from the seed in the trace.
        s.seed = 1000 + static_cast<std::uint64_t>(i);
        // First years step by 3 and wrap after 40: row 13 starts in 1989, row 14 in 1952. The
        // wettest day below wraps in the same way at 365: row 5 has day 335, row 6 has day 37.
        s.firstYear = 1950 + (i * 3) % 40;
        s.wettestDay = (i * 67) % 365;
        // The remainder runs through 0 to 19, so mean storms lie between 50 (row 0) and 1000 (row
        // 7, where 119 leaves 19). The gaps below cycle through 0.5, 1.3, 2.1 and 2.9 a year.
        s.meanStorm = 50.0 * (1 + (i * 17) % 20);
        s.gapsPerYear = 0.5 + (i % 4) * 0.8;
        table.push_back(s);
        ++i;
    }
    return table;
}

// Each record takes the whole path of a real one: it is written as text, parsed by the reader and
// studied with the default rules. A failure can therefore come from the reader as well as from the
// fit or the estimate.
TEST(SyntheticRecords, TheRecommendedKIsWithinFivePerCentOfTheTrueKAndTheQuartilesHoldIt) {
    double worst = 0.0;
    for (const test::SyntheticSpec& spec : syntheticTable()) {
        SCOPED_TRACE("K " + std::to_string(spec.k) + ", seed " + std::to_string(spec.seed));
        const test::SyntheticRecord made = test::makeSyntheticRecord(spec);
        const IndexStudy study =
            studyRecord("synthetic.txt", readRecordText(made.text), SegmentRules(), std::nullopt, "");
        // ASSERT, because the next line dereferences the estimate. It leaves the whole test, so
        // the specifications after the failing one are not tried.
        ASSERT_TRUE(study.estimate.has_value());
        const IndexEstimate& e = *study.estimate;
        // The allowance is relative: 0.75 days for a K of 15, but 7.5 days for a K of 150.
        EXPECT_NEAR(e.k, spec.k, 0.05 * spec.k);
        EXPECT_LE(e.lowerQuartile, spec.k);
        EXPECT_GE(e.upperQuartile, spec.k);
        // An estimate needs 5 accepted segments; asking for 10 makes sure that these records give
        // a median resting on more than the bare minimum.
        EXPECT_GE(e.accepted, 10);
        // Kept as a fraction of the true K, so that records of short and long K compare; it
        // becomes a percentage when printed. It is for the reader of the output and fails nothing.
        worst = std::max(worst, std::fabs(e.k / spec.k - 1.0));
    }
    // The 24 is written by hand and has to follow the number of rows in syntheticTable.
    std::cout << "24 synthetic records: the largest error of the recommended K is " << fixedText(100.0 * worst, 2)
              << " per cent\n";
}

TEST(SyntheticRecords, TheGeneratorWritesWhatItPublishes) {
    test::SyntheticSpec spec;
    spec.years = 3;
    const test::SyntheticRecord made = test::makeSyntheticRecord(spec);
    const FlowRecord read = readRecordText(made.text);
    // The loop below indexes the published flows by the days read, so unequal lengths must stop
    // the test here.
    ASSERT_EQ(read.days(), static_cast<std::int32_t>(made.published.size()));
    std::int32_t missing = 0;
    for (std::int32_t i = 0; i < read.days(); ++i) {
        const double published = made.published[static_cast<std::size_t>(i)];
        if (std::isnan(published)) {
            ++missing;
            EXPECT_FALSE(read.hasFlow(i));
        } else {
            // Exact equality is meant: the published double narrowed to float must be the very
            // value the reader took from the text, or the two have rounded differently.
            EXPECT_EQ(read.flow[static_cast<std::size_t>(i)], static_cast<float>(published));
        }
    }
    // Without a missing day the first branch above would go untested. The bound below keeps gaps
    // rare: three years have 1095 or 1096 days, so fewer than 109 may be missing.
    EXPECT_GT(missing, 0) << "some days are missing";
    EXPECT_LT(missing, read.days() / 10);
}

// The period holds every day of its years and no other: 1900 is a common year.
TEST(FlowRecords, TheDaysOfThePeriodAreTheCalendarsAndTheGridsFlows) {
    auto grid = std::make_unique<DailyFlowGrid>();
    // The grid is addressed by year slot, the calendar year less YEAR_SLOT_OFFSET, while month and
    // day count from 1.
    grid->at(1900 - YEAR_SLOT_OFFSET, 2, 28) = 7.5f;
    grid->at(1900 - YEAR_SLOT_OFFSET, 3, 1) = 8.0f;
    // 1900 is divisible by 100 but not by 400, so its 29 February is marked as no date. The record
    // has to pass over this slot: if it took it as a day, 1 March would move one index on and the
    // count of 3 * 365 would fail.
    grid->at(1900 - YEAR_SLOT_OFFSET, 2, 29) = NOT_A_DATE;
    const FlowRecord record = flowRecordOfPeriod(*grid, 1899, 1901);
    ASSERT_EQ(record.days(), 3 * 365);
    EXPECT_EQ(record.daysWithFlow(), 2);
    // Counted from 0: the 365 days of 1899, the 31 of January 1900, then 27 more reach 28
    // February, index 423. 1 March must follow directly at 424.
    const std::int32_t february28 = 365 + 31 + 27;
    EXPECT_EQ(record.flow[static_cast<std::size_t>(february28)], 7.5f);
    EXPECT_EQ(record.flow[static_cast<std::size_t>(february28 + 1)], 8.0f);
    const CalendarDate march1 = record.date(february28 + 1);
    EXPECT_EQ(march1.year * 10000 + march1.month * 100 + march1.day, 19000301);
    EXPECT_EQ(record.year(record.days() - 1), 1901);
}

// ----------------------------------------------------------------------------
// Segments.

TEST(Segments, AnExponentialRecessionGivesItsKAndEndsBeforeTheRise) {
    const std::vector<float> flows = oneRecession(30.0, 40);
    SegmentRules rules;
    // The three days dropped are days 0 to 2 from the peak, indices 3 to 5, so the segment begins
    // at index 6 with a flow of about 317.7 and ends at index 42 with about 20.05.
    rules.antecedentDays = 3;
    const std::vector<Segment> segments = findSegments(recordOf(flows), rules);
    ASSERT_EQ(segments.size(), 1u);
    const Segment& s = segments[0];
    EXPECT_EQ(s.peak, 3);
    EXPECT_EQ(s.dropped(), 3) << "a clean exponential keeps every day after the requirement";
    EXPECT_EQ(s.end, 3 + 39) << "the last day before the rise";
    EXPECT_TRUE(s.accepted()) << s.reason;
    // The flows are exact but for their rounding to float, which is why K can be held to a
    // thousandth of a day and its standard error to nearly nothing.
    EXPECT_NEAR(s.fit.k, 30.0, 1e-3);
    EXPECT_LT(s.fit.kError, 0.01);
    EXPECT_EQ(s.firstFlow, flows[6]);
    EXPECT_EQ(s.lastFlow, flows[42]);
}

// What ends a recession, and what does not: a change on day 20 of a recession of 40 days.
struct EndCase {
    const char* name;
    float factor;  // the flow of day 20 times this; NaN: no data that day; 0: zero flow
    bool ends;     // whether the segment ends on day 19
};

TEST(Segments, ASmallRiseWithinTheNoiseDoesNotEndASegmentAndALargerOneOrAGapDoes) {
    const EndCase cases[] = {
        {"a rise of 2 per cent over the day before", 1.02f, false},
        {"a rise of 5 per cent over the day before", 1.05f, true},
        {"no data", NAN, true},
        {"zero flow", 0.0f, true},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> flows = oneRecession(30.0, 40);
        const std::size_t day20 = 3 + 20;
        // The factor is applied to the flow of day 19, about 93.0, not to what day 20 would have
        // had: 1.02 gives 94.9 and 1.05 gives 97.7. The default tolerance of 3 per cent lies
        // between them. NAN is put in directly and a factor of 0 gives zero flow.
        flows[day20] = std::isnan(c.factor) ? NAN : flows[day20 - 1] * c.factor;
        SegmentRules rules;
        rules.minDays = 5;
        const std::vector<Segment> segments = findSegments(recordOf(flows), rules);
        // After a cut the days that follow can form a candidate of their own, as when day 20
        // becomes a new peak with 19 falling days behind it. So the number of segments is left
        // open and the first one is checked.
        ASSERT_FALSE(segments.empty());
        EXPECT_EQ(segments[0].end, c.ends ? 3 + 19 : 3 + 39);
    }
}

TEST(Segments, ARiseOfOneRoundingStepDoesNotEndASegment) {
    // Flows written to one decimal: 1.5 to 1.6 is the rounding of the record, 1.5 to 1.7 a rise.
    std::vector<float> flows = {0.9f, 1.0f, 3.0f, 2.6f, 2.3f, 2.1f, 1.9f, 1.8f, 1.7f, 1.6f,
                                1.5f, 1.6f, 1.5f, 1.4f, 1.4f, 1.3f, 1.3f, 1.2f, 1.7f, 1.5f};
    SegmentRules rules;
    rules.minDays = 5;
    std::vector<Segment> segments = findSegments(recordOf(flows), rules);
    ASSERT_EQ(segments.size(), 1u);
    // From 1.5 to 1.6 is nearly 7 per cent, well over the default tolerance of 3, so a percentage
    // alone would end the segment on day 10. The step of the record's rounding, 0.1 here, has to
    // be allowed as well. From 1.2 to 1.7 is five such steps.
    EXPECT_EQ(segments[0].end, 17) << "the rise of one step on day 11 is rounding; the one on day 18 ends it";
}

// Two reservoirs, a fast one (K 3) and ground water (K 60): the days while the fast
// one drains are dropped, and K is that of the ground water.
TEST(Segments, TheFirstDaysAreDroppedWhileTheFallStillEases) {
    std::vector<float> flows = {20.0f, 25.0f};
    for (int t = 0; t < 60; ++t)
        flows.push_back(static_cast<float>(100.0 * std::pow(10.0, -t / 60.0) + 500.0 * std::pow(10.0, -t / 3.0)));
    flows.push_back(500.0f);
    SegmentRules rules;
    // With a requirement of 2 days, a count of more than 8 dropped days shows that the rest went
    // because the fall was still easing. On day 9 the fast store gives 0.5 cfs against 70.8 from
    // ground water.
    rules.antecedentDays = 2;
    const std::vector<Segment> segments = findSegments(recordOf(flows), rules);
    ASSERT_EQ(segments.size(), 1u);
    const Segment& s = segments[0];
    EXPECT_GT(s.dropped(), 8) << "the fast store is still 1 per cent of the flow after 9 days";
    EXPECT_TRUE(s.accepted()) << s.reason;
    // One per cent of 60. Keeping days on which the fast store still drains would make the fall
    // look steeper and pull K below this range.
    EXPECT_NEAR(s.fit.k, 60.0, 0.6);
}

TEST(Segments, EachVerdictWithItsReason) {
    struct VerdictCase {
        const char* name;
        std::vector<float> flows;
        Verdict verdict;
        const char* reason;
    };
    // Still easing to the end: a recession that flattens all along.
    std::vector<float> easing = {10.0f, 12.0f};
    // Flows of 1000, 250, 111, 62.5 and so on: on a log scale each day's fall is smaller than the
    // last, and it never settles to a straight line. The 14 days less the 5 dropped leave the 9
    // named in the reason.
    for (int t = 0; t < 14; ++t) easing.push_back(static_cast<float>(1000.0 / ((1.0 + t) * (1.0 + t))));
    easing.push_back(900.0f);
    // No fall beyond the rounding: flows written to whole numbers, 16 and 15 only.
    std::vector<float> flat = {10.0f, 12.0f, 16.0f};
    // The whole fall is a single unit, from 16 to 15, which is one step of a record in whole
    // numbers and so may be rounding alone.
    for (int t = 0; t < 14; ++t) flat.push_back(t < 7 ? 16.0f : 15.0f);
    flat.push_back(40.0f);
    // Steepening: the fall speeds up (log Q concave down), as before a dry-season
    // loss to evaporation.
    std::vector<float> steepening = {10.0f, 12.0f};
    // The rate of fall is 0.0012 t log units a day: 0.0012 on day 1, the first kept, and 0.0348 on
    // day 29. The difference, 0.0336, is 187 per cent of the mean rate of 0.018, the figure in the
    // expected reason.
    for (int t = 0; t < 30; ++t) steepening.push_back(static_cast<float>(std::pow(10.0, 2.0 - 0.0006 * t * t)));
    steepening.push_back(200.0f);
    const VerdictCase cases[] = {
        {"accepted", oneRecession(30.0, 20), Verdict::Accepted, ""},
        {"still easing", easing, Verdict::TooShort,
         "the fall kept easing: 9 days left after the first 5, fewer than 10"},
        {"flat", flat, Verdict::NoFall, "no clear fall: the flow falls by no more than the rounding of the record"},
        {"steepening", steepening, Verdict::Curving,
         "still curving: the rate of fall steepens by 187 per cent over the segment"},
    };
    for (const VerdictCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The default rules apply: 1 day required after the peak and at least 10 days kept. The
        // numbers in the expected reasons depend on these defaults.
        const std::vector<Segment> segments = findSegments(recordOf(c.flows), SegmentRules());
        ASSERT_EQ(segments.size(), 1u);
        EXPECT_EQ(segments[0].verdict, c.verdict);
        EXPECT_EQ(segments[0].reason, c.reason);
    }
}

TEST(Segments, AStretchShorterThanTheRequirementAndTheMinimumIsNoCandidate) {
    SegmentRules rules;
    rules.antecedentDays = 3;
    rules.minDays = 10;
    // The peak day counts as the first of the days from the peak: 12 less the 3 required leaves 9,
    // one short of the minimum, while 13 leaves exactly 10, which is enough.
    EXPECT_EQ(findSegments(recordOf(oneRecession(30.0, 12)), rules).size(), 0u) << "12 days from the peak";
    EXPECT_EQ(findSegments(recordOf(oneRecession(30.0, 13)), rules).size(), 1u) << "13 days from the peak";
}

TEST(Segments, OnlySegmentsBeginningInTheMonthsListedAreKept) {
    // A recession of 20 days every month for a year, from a peak on the 5th.
    std::vector<float> flows;
    for (int month = 1; month <= 12; ++month) {
        const int days = daysInMonth(2001, month);
        // Days 1 to 4 climb from 21 to 24, the 5th jumps to 300, the 24th still has about 70, and
        // the rest of the month lies flat at 20. Each month thus brings one clear peak and one
        // long fall.
        for (int d = 1; d <= days; ++d)
            flows.push_back(d < 5    ? 20.0f + static_cast<float>(d)
                            : d < 25 ? static_cast<float>(300.0 * std::pow(10.0, -(d - 5) / 30.0))
                                     : 20.0f);
    }
    SegmentRules rules;
    rules.minDays = 5;
    EXPECT_EQ(findSegments(recordOf(flows), rules).size(), 12u);
    // The array is indexed by calendar month, 1 for January to 12 for December. All are cleared
    // first, as the default keeps the segments of all twelve months.
    rules.months.fill(false);
    rules.months[11] = rules.months[12] = rules.months[1] = true;
    const std::vector<Segment> winter = findSegments(recordOf(flows), rules);
    ASSERT_EQ(winter.size(), 3u);
    // Segments come in order of date, not in the order in which months were set: January 2001 is
    // first, then November and December.
    EXPECT_EQ(recordOf(flows).date(winter[0].start).month, 1);
    EXPECT_EQ(recordOf(flows).date(winter[2].start).month, 12);
}

// ----------------------------------------------------------------------------
// The estimate.

TEST(Estimate, QuantilesInterpolateBetweenOrderStatistics) {
    const std::vector<double> values = {10, 20, 30, 40, 50};
    // The place in the sorted values is p times (n - 1), counted from 0. For p = 0.1 and five
    // values that is 0.4, so the result lies four tenths of the way from 10 to 20, which is 14.
    // For four values and p = 0.25 it is 0.75, giving 17.5.
    const struct { double p, expected; } cases[] = {{0.0, 10}, {0.25, 20}, {0.5, 30}, {0.75, 40}, {1.0, 50}, {0.1, 14}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(quantile(values, c.p), c.expected) << c.p;
    EXPECT_DOUBLE_EQ(quantile({10, 20, 30, 40}, 0.5), 25);
    EXPECT_DOUBLE_EQ(quantile({10, 20, 30, 40}, 0.25), 17.5);
}

// Accepted segments with the K and mean flow given, one a month from January 2001.
std::vector<Segment> segmentsWith(const std::vector<std::pair<double, double>>& kAndFlow, FlowRecord& record) {
    // `record` is an output: whatever it held is replaced by three years of constant flow, which
    // serve as a calendar for the segments. Those are built by hand and not found in these flows.
    // With 30 days between peaks, up to 37 segments fit into the 1095 days.
    record = recordOf(std::vector<float>(3 * 365, 1.0f));
    std::vector<Segment> segments;
    int i = 0;
    for (const auto& [k, flow] : kAndFlow) {
        Segment s;
        s.peak = 30 * i;
        s.start = s.peak + 2;
        s.end = s.start + 10;
        s.fitted = true;
        // Slope and K describe the same line, log Q falling by 1/K a day, and are set together so
        // that they agree. The verdict keeps its default, accepted; tests that need a rejected
        // segment change it afterwards.
        s.fit.slope = -1.0 / k;
        s.fit.k = k;
        s.meanLog10Flow = std::log10(flow);
        segments.push_back(s);
        ++i;
    }
    return segments;
}

TEST(Estimate, TheMedianAndQuartilesOfTheAcceptedSegmentsAndTheirYears) {
    FlowRecord record;
    std::vector<Segment> segments =
        segmentsWith({{40, 10}, {50, 10}, {45, 10}, {60, 10}, {30, 10}, {1000, 10}}, record);
    // The K of 1000 is rejected and must not count. The accepted values sorted are 30, 40, 45, 50,
    // 60, with the quartiles at places 1 and 3; with the 1000 among them the median would be 47.5.
    segments[5].verdict = Verdict::NoFall;
    const auto e = estimateIndex(record, segments);
    ASSERT_TRUE(e.has_value());
    EXPECT_DOUBLE_EQ(e->k, 45);
    EXPECT_DOUBLE_EQ(e->lowerQuartile, 40);
    EXPECT_DOUBLE_EQ(e->upperQuartile, 50);
    EXPECT_EQ(e->accepted, 5);
    EXPECT_EQ(e->rejected, 1);
    EXPECT_EQ(e->firstYear, 2001);
    // The record runs to 2003, but the six peaks lie within the first 150 days or so: the years
    // reported are those of the segments used, not of the record.
    EXPECT_EQ(e->lastYear, 2001);
    EXPECT_TRUE(e->findings.empty());
    // Rejecting one more leaves four, just below the minimum of five, and there must then be no
    // estimate at all instead of a weak one.
    segments[4].verdict = Verdict::Curving;
    EXPECT_FALSE(estimateIndex(record, segments).has_value()) << "4 accepted are too few";
}

TEST(Estimate, ADependenceOnFlowIsNamedOnlyWhenItIsClear) {
    std::vector<std::pair<double, double>> rising, scattered;
    for (int i = 0; i < 24; ++i) {
        // Flows grow by 15 per cent a step, from 10 to about 249. The lowest third is the first
        // eight segments, with K from 30 to 51; the middle two are 39 and 42, hence the median of
        // 40.5 in the finding.
        const double flow = 10.0 * std::pow(1.15, i);
        rising.push_back({30.0 + 3.0 * i, flow});               // K grows with the flow
        scattered.push_back({i % 2 == 0 ? 40.0 : 44.0, flow});  // K does not
    }
    FlowRecord record;
    const auto withTrend = estimateIndex(record, segmentsWith(rising, record));
    ASSERT_TRUE(withTrend.has_value());
    ASSERT_FALSE(withTrend->findings.empty());
    // rfind from position 0 can match at the start alone, so this asks whether the finding begins
    // with the text. Its remainder may change without breaking the test.
    EXPECT_EQ(withTrend->findings[0].rfind("K depends on flow: a median of 40.5 days per log cycle for the third "
                                           "of the segments at the lowest flows",
                                           0),
              0u)
        << withTrend->findings[0];
    const auto without = estimateIndex(record, segmentsWith(scattered, record));
    ASSERT_TRUE(without.has_value());
    EXPECT_TRUE(without->findings.empty());
}

TEST(Estimate, ADependenceOnSeasonIsNamed) {
    // One segment a month for two years: K 80 in summer (June to August), about 40 otherwise.
    std::vector<std::pair<double, double>> kAndFlow;
    for (int i = 0; i < 24; ++i) {
        const int month = i % 12 + 1;
        // The summer segments are i = 5, 6, 7 and 17, 18, 19, with K 85, 86, 87, 97, 98, 99 and a
        // median of 92. The others stay between 40 and 44. The flow is the same throughout, so no
        // dependence on flow can be found beside the season.
        kAndFlow.push_back({month >= 6 && month <= 8 ? 80.0 + i : 40.0 + (i % 5), 10.0});
    }
    FlowRecord record = recordOf(std::vector<float>(3 * 365, 1.0f));
    std::vector<Segment> segments = segmentsWith(kAndFlow, record);
    // segmentsWith spaces segments 30 days apart, which drifts from the calendar: the twelfth
    // would begin on 29 November. Each is moved to the 10th of its own month so that its K and its
    // season belong together.
    for (std::size_t i = 0; i < segments.size(); ++i) {
        // dayNumber counts days on one long calendar, while segments hold indices into the record,
        // so the record's first day is taken off.
        segments[i].start =
            dayNumber(2001 + static_cast<int>(i) / 12, static_cast<int>(i) % 12 + 1, 10) - record.firstDay;
        segments[i].peak = segments[i].start - 2;
        segments[i].end = segments[i].start + 10;
    }
    const auto e = estimateIndex(record, segments);
    ASSERT_TRUE(e.has_value());
    ASSERT_EQ(e->findings.size(), 1u);
    EXPECT_EQ(e->findings[0].rfind("K depends on the season: a median of 92.0 days per log cycle for the segments that "
                                   "begin in June to August (6)",
                                   0),
              0u)
        << e->findings[0];
}

// ----------------------------------------------------------------------------
// The texts of a study.

// A study of a record with five exponential recessions of K 40 to 60, from 2001.
IndexStudy fiveRecessions() {
    // One low day, five recessions of 20 days and a closing rise make the 102 days in the summary
    // table. Each new peak of 200 ends the recession before it, and the 300 ends the last.
    std::vector<float> flows = {20.0f};
    for (double k : {40.0, 45.0, 50.0, 55.0, 60.0}) recede(flows, 200.0, k, 20);
    flows.push_back(300.0f);
    // The drainage area is passed to the study but leaves the rules as given: the summary still
    // shows a requirement of 1 day, the default.
    return studyRecord("Creek.txt", recordOf(flows), SegmentRules(), 55.4f, "");
}

TEST(IndexTexts, TheResultLine) {
    const IndexStudy study = fiveRecessions();
    ASSERT_TRUE(study.estimate.has_value());
    EXPECT_EQ(
        resultLine(study),
        "recession index K = 50.0 days per log cycle (interquartile range 45.0 to 55.0 from 5 recession segments, "
        "2001-2001)");
}

TEST(IndexTexts, TheSegmentTableHasOneRowPerCandidateInCsv) {
    const IndexStudy study = fiveRecessions();
    const std::string csv = segmentsCsv(study);
    const std::string header =
        "peak_date,start_date,end_date,days_kept,days_dropped,first_flow_cfs,last_flow_cfs,mean_flow_cfs,"
        "k_days_per_log_cycle,k_standard_error_days_per_log_cycle,accepted,reason\r\n";
    ASSERT_EQ(csv.substr(0, header.size()), header);
    std::size_t rows = 0;
    for (char c : csv) rows += c == '\n' ? 1 : 0;
    EXPECT_EQ(rows, 1u + 5u);
    // The first recession: peak on 2 January, the peak day dropped, 19 days kept.
    const std::string first = csv.substr(header.size(), csv.find("\r\n", header.size()) - header.size());
    // From a peak of 200 with K 40, the first day kept has 188.8 and the last, day 19, 66.99. The
    // mean is that of log Q, which is the flow of the middle day, day 10: 112.47. The patterns
    // allow K to miss 40 by float rounding, and the row ends with an empty reason.
    EXPECT_TRUE(std::regex_match(first, std::regex("2001-01-02,2001-01-03,2001-01-21,19,1,188\\.[0-9]+,66\\.99[0-9]*,"
                                                   "112\\.4[0-9]*,(39\\.99[0-9]*|40|40\\.00[0-9]*),[0-9.e-]+,true,")))
        << first;
}

TEST(IndexTexts, TheSummaryTableHasOneRowWithTheSettings) {
    const IndexStudy study = fiveRecessions();
    const std::string csv = summaryCsv(study);
    const std::string header =
        "file,first_year,last_year,days_with_data,k_days_per_log_cycle,k_lower_quartile_days_per_log_cycle,"
        "k_upper_quartile_days_per_log_cycle,segments_accepted,segments_rejected,segments_still_easing,"
        "segments_without_clear_fall,segments_still_curving,segments_first_year,segments_last_year,min_days,months,"
        "antecedent_requirement_days,drainage_area_sq_mi,rise_tolerance_percent,easing_window_days,findings\r\n";
    ASSERT_EQ(csv.substr(0, header.size()), header);
    const std::string k =
        "(49\\.99[0-9]*|50|50\\.00[0-9]*),(44\\.99[0-9]*|45|45\\.00[0-9]*),(54\\.99[0-9]*|55|55\\.00[0-9]*)";
    // The whole text after the header must match, so a second row would fail. After the 5 accepted
    // come the total rejected and its three kinds, all 0; the findings at the end are empty.
    EXPECT_TRUE(std::regex_match(
        csv.substr(header.size()),
        std::regex("Creek\\.txt,2001,2001,102," + k + ",5,0,0,0,0,2001,2001,10,all,1,55\\.4,3,10,\r\n")))
        << csv.substr(header.size());
}

TEST(IndexTexts, WhatToTryWhenThereIsNoEstimate) {
    SegmentRules rules;
    rules.months.fill(false);
    rules.months[7] = true;
    // Constant flow has no recession, so there is not even a candidate. 400 days reach into 2002,
    // hence the two years in the message.
    IndexStudy none = studyRecord("Dry.txt", recordOf(std::vector<float>(400, 5.0f)), rules, std::nullopt, "");
    ASSERT_FALSE(none.estimate.has_value());
    EXPECT_EQ(noEstimateMessage(none),
              "no recession of 10 days beginning in the months 7 in 2001-2002 (10 days of falling flow after the first "
              "1 from the peak); try a longer period, more months (--months) or fewer days (--min-days 7)");
    std::vector<float> two = oneRecession(30, 20);
    const std::vector<float> more = oneRecession(40, 20);
    two.insert(two.end(), more.begin(), more.end());
    // Here candidates exist but fall short of five, which brings the second form of the message,
    // with its count of rejections by kind. Both forms suggest 7 days in place of the 10 in force.
    const IndexStudy few = studyRecord("Two.txt", recordOf(two), SegmentRules(), std::nullopt, "");
    EXPECT_EQ(noEstimateMessage(few),
              "too few recession segments for an estimate in 2001-2001: 2 accepted of 2 (at least 5 are needed; "
              "rejected: 0 still easing, 0 without a clear fall, 0 still curving); try a longer period or fewer days "
              "(--min-days 7)");
}

TEST(IndexTexts, TheIndexFieldIsEightColumnsWithTwoDecimals) {
    const struct {
        double k;
        std::optional<std::string> field;
    } cases[] = {{45.2, "   45.20"},     {45.238, "   45.24"},   {5, "    5.00"},
                 {99999.99, "99999.99"}, {100000, std::nullopt}, {NAN, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(indexField(c.k), c.field) << c.k;
}

TEST(IndexPage, IsSelfContainedWithItsFourFiguresAndReadableText) {
    const test::SyntheticRecord made = test::makeSyntheticRecord(test::SyntheticSpec());
    const IndexStudy study = studyRecord("synthetic.txt", readRecordText(made.text), SegmentRules(), std::nullopt,
                                         "no station.txt beside synthetic.txt");
    ASSERT_TRUE(study.estimate.has_value());
    const std::string page = indexPage(study);
    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("<img"), std::string::npos);
    EXPECT_EQ(page.find("<link"), std::string::npos);
    // Nothing fetched: the only addresses are the namespaces, the only url() the page's own clip path.
    const std::string withoutNamespaces =
        std::regex_replace(page, std::regex("xmlns=\"http://www\\.w3\\.org/(2000/svg|1999/xhtml)\""), "");
    EXPECT_EQ(withoutNamespaces.find("http"), std::string::npos);
    // References of the form url(#name) point into the page itself and are removed first; any url(
    // left over would be something to load.
    EXPECT_EQ(std::regex_replace(page, std::regex("url\\(#[a-z-]+\\)"), "").find("url("), std::string::npos);
    for (const char* id : {"id=\"master-curve\"", "id=\"k-flow\"", "id=\"record\"", "id=\"k-histogram\""})
        EXPECT_NE(page.find(id), std::string::npos) << id;
    // Every text 10 px or more.
    const std::regex size("font-size[=:] *\"?([0-9.]+)");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), size); it != std::sregex_iterator(); ++it) {
        const std::string digits = (*it)[1];
        // Starts at 0 so that digits that cannot be converted fail the check below instead of
        // passing with a leftover value.
        double value = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
        EXPECT_GE(value, 10.0) << (*it)[0];
    }
    for (const char* title : {"Daily mean flow, cfs (log scale)", "K, days per log cycle (log scale)",
                              "Mean flow of the segment (mean of log Q), cfs (log scale)", "Year (calendar)"})
        EXPECT_NE(page.find(title), std::string::npos) << title;
}

// ----------------------------------------------------------------------------
// A 120-year record (its speed is measured by the benchmark's IndexStudy): the
// estimate, and the page and table of every segment.

TEST(IndexLongRecord, AHundredAndTwentyYearRecordGivesItsEstimate) {
    test::SyntheticSpec spec;
    spec.firstYear = 1901;
    spec.years = 120;
    const std::string text = test::makeSyntheticRecord(spec).text;
    const IndexStudy study = studyRecord("long.txt", readRecordText(text), SegmentRules(), std::nullopt, "");
    ASSERT_TRUE(study.estimate.has_value());
    const std::string csv = segmentsCsv(study);
    // The table has one line per candidate, rejected ones included, and the header makes the one
    // extra.
    EXPECT_EQ(static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n')), study.segments.size() + 1);
    EXPECT_FALSE(indexPage(study).empty());
}

// ----------------------------------------------------------------------------
// The real records beside the project: K, its range and the two halves.

std::filesystem::path sharedData() {
    const std::filesystem::path dir = std::filesystem::path(KESP_SHARED_DIR) / "data";
    // An empty path stands for no data; the caller turns it into a skipped test, so the suite also
    // runs where the records are not at hand.
    return std::filesystem::is_directory(dir) ? dir : std::filesystem::path();
}

struct RealRecord {
    // The grid is owned through a pointer, so a RealRecord can be moved but not copied; returning
    // it from readReal hands the grid over.
    std::unique_ptr<DailyFlowGrid> grid = std::make_unique<DailyFlowGrid>();
    RecordYears years;
    SegmentRules rules;
};

RealRecord readReal(const std::filesystem::path& dir, const std::string& name) {
    RealRecord r;
    r.years = readDailyValuesFile((dir / name).string(), *r.grid, MissingInput::LeaveAlone).years;
    const float area =
        readStationFile((dir / "station.txt").string(), streamflowName(name), MissingInput::LeaveAlone).drainageArea;
    // The requirement is derived from the drainage area in the station file. If none can be
    // derived the test is marked as failed, and the value of 1 below merely lets it go on.
    const std::optional<std::int32_t> requirement = defaultAntecedentRequirement(area);
    EXPECT_TRUE(requirement.has_value());
    r.rules.antecedentDays = requirement.value_or(1);
    return r;
}

TEST(IndexRealRecords, KItsRangeAndTheTwoHalvesOfEachRecord) {
    const std::filesystem::path dir = sharedData();
    if (dir.empty()) GTEST_SKIP() << "no ../shared/data beside the project";
    int agreeing = 0;
    for (const char* name : {"yahara.txt", "verde.txt", "deckers.txt", "frbroad.txt"}) {
        SCOPED_TRACE(name);
        const RealRecord r = readReal(dir, name);
        const IndexStudy whole =
            studyRecord(name, flowRecordOfPeriod(*r.grid, r.years.first, r.years.last), r.rules, std::nullopt, "");
        ASSERT_TRUE(whole.estimate.has_value());
        // The halves: the years before and after half of the days with data.
        const std::int32_t half = whole.record.daysWithFlow() / 2;
        std::int32_t split = r.years.first;
        // The year in which the count reaches half goes wholly to the first part. With 100, 300
        // and 365 days of data, half is 382; the count is 100, then 400, so the split falls after
        // the second year.
        for (std::int32_t seen = 0; split < r.years.last; ++split) {
            seen += flowRecordOfPeriod(*r.grid, split, split).daysWithFlow();
            if (seen >= half) break;
        }
        // Both halves use the grid and rules of the whole record, so a difference in K comes from
        // the years alone.
        const IndexStudy first =
            studyRecord(name, flowRecordOfPeriod(*r.grid, r.years.first, split), r.rules, std::nullopt, "");
        const IndexStudy second =
            studyRecord(name, flowRecordOfPeriod(*r.grid, split + 1, r.years.last), r.rules, std::nullopt, "");
        ASSERT_TRUE(first.estimate.has_value());
        ASSERT_TRUE(second.estimate.has_value());
        const double a = first.estimate->k, b = second.estimate->k;
        // The larger K may exceed the smaller by a fifth: 40 and 47 agree, 40 and 49 do not.
        // Taking the larger and smaller makes the result independent of which half comes first.
        const bool agree = std::max(a, b) <= 1.2 * std::min(a, b);
        agreeing += agree ? 1 : 0;
        std::cout << std::string(name) + ": " + resultLine(whole) + "; " + std::to_string(r.years.first) + "-" +
                         std::to_string(split) + " K = " + fixedText(a, 1) + " (" +
                         std::to_string(first.estimate->accepted) + "), " + std::to_string(split + 1) + "-" +
                         std::to_string(r.years.last) + " K = " + fixedText(b, 1) + " (" +
                         std::to_string(second.estimate->accepted) + ")" + (agree ? "" : ": halves differ") + "\n";
        for (const std::string& f : whole.estimate->findings) std::cout << "  " << f << "\n";
    }
    // One of the four may differ without failing the test; its line in the output then ends with a
    // note that the halves differ.
    EXPECT_GE(agreeing, 3) << "the two halves agree within 20 per cent on at least three records";
}

}  // namespace
}  // namespace kesp
