// What kesp-report sets beside the recharge: the base-flow filter, the record's
// notes, the runoff of a period, and the pieces of the figures that must hold
// (the range of a panel, labels that never overlap, paths written short).
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <iterator>
#include <random>

#include "analysis/recharge.h"
#include "figures/svg.h"
#include "kesp_report/baseflow.h"
#include "kesp_report/context.h"
#include "kesp_report/html.h"
#include "kesp_report/labels.h"
#include "kesp_report/panel.h"
#include "kesp_report/record_notes.h"
#include "text/csv.h"

namespace kesp {
namespace {

constexpr float kNoData = std::numeric_limits<float>::quiet_NaN();

// A record whose base flow is known: a linear reservoir (base flow falls by a
// each day and gains (1 - a) R of a day's recharge R) and direct runoff in a
// fixed proportion (1 - BFImax) / BFImax to that recharge, the two assumptions
// the filter is made from. The filter must find the reservoir's outflow again.
TEST(Baseflow, FindsTheBaseFlowOfALinearReservoir) {
    const double k = 45.0, bfiMax = 0.8;
    const BaseflowFilter filter{dailyRecessionConstant(k), bfiMax};
    EXPECT_NEAR(filter.a, std::pow(10.0, -1.0 / 45.0), 1e-15);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> rain(0.0, 1.0);
    std::vector<double> known;
    std::vector<float> flow;
    double base = 40.0;  // in recession on the first day, where the filter starts at the flow
    for (int day = 0; day < 3000; ++day) {
        const double recharge = day > 0 && rain(random) < 0.1 ? 400.0 * rain(random) : 0.0;
        base = filter.a * base + (1.0 - filter.a) * recharge;
        const double direct = (1.0 - bfiMax) / bfiMax * recharge;
        known.push_back(base);
        flow.push_back(static_cast<float>(base + direct));
    }
    // The flows are floats: the base flow found may differ by their rounding.
    const std::vector<float> found = separateBaseflow(flow, filter);
    ASSERT_EQ(found.size(), flow.size());
    for (std::size_t day = 0; day < flow.size(); ++day) {
        EXPECT_NEAR(found[day], known[day], known[day] * 2e-6) << "day " << day;
        EXPECT_LE(found[day], flow[day]);
    }
}

TEST(Baseflow, StartsAtTheFlowNeverExceedsItAndStartsAgainAfterAGap) {
    const BaseflowFilter filter{0.95, 0.8};
    const std::vector<float> flow{100, 95, 10, 10, kNoData, 50, 60, kNoData, kNoData, 5};
    const std::vector<float> base = separateBaseflow(flow, filter);
    EXPECT_FLOAT_EQ(base[0], 100.0f);  // the first day: its flow
    // A recession at the rate a stays all base flow.
    EXPECT_FLOAT_EQ(base[1], 95.0f);
    // A sudden fall: the base flow carried on would exceed the flow, which bounds it.
    EXPECT_FLOAT_EQ(base[2], 10.0f);
    EXPECT_TRUE(std::isnan(base[4]));  // no data, no base flow
    EXPECT_FLOAT_EQ(base[5], 50.0f);   // the first day after the gap: its flow again
    const double carried = (1 - 0.8) * 0.95 / (1 - 0.95 * 0.8), taken = (1 - 0.95) * 0.8 / (1 - 0.95 * 0.8);
    EXPECT_FLOAT_EQ(base[6], static_cast<float>(carried * 50 + taken * 60));
    // A steady flow tends to BFImax of itself: the filter's long-term share.
    const std::vector<float> steady = separateBaseflow(std::vector<float>(400, 10.0f), filter);
    EXPECT_NEAR(steady.back(), 8.0f, 1e-4);
    EXPECT_TRUE(std::isnan(base[7]) && std::isnan(base[8]));
    EXPECT_FLOAT_EQ(base[9], 5.0f);
    EXPECT_TRUE(separateBaseflow({}, filter).empty());
}

// The factor of kesp's recharge is the depth of 1 cfs for a day over a square mile, twice.
TEST(Depths, OneCfsForADayOverASquareMile) {
    EXPECT_NEAR(86400.0 / (5280.0 * 5280.0) * 12.0, INCHES_PER_CFS_DAY_PER_SQ_MI, 5e-8);
    EXPECT_EQ(DEPTH_FACTOR, 0.0743802f);
}

// A run made by hand: a steady 1 cfs over 1 square mile, 1991-1993, with the days
// of `missing` left out of the record at its start.
ReproducedRun steadyRun(int missing) {
    ReproducedRun run;
    run.state = std::make_unique<RunState>();
    RunState& s = *run.state;
    s.settings.startYear = 1991;
    s.settings.endYear = 1993;
    s.settings.drainageArea = 1.0f;
    s.settings.recessionIndex = 40.0f;
    s.series.expectedCount = 365 + 366 + 365;  // 1992 a leap year
    s.series.firstDay = dayNumber(1991, 1, 1) + missing;
    s.series.count = s.series.expectedCount - missing;
    for (std::int32_t p = 1; p <= s.series.count; ++p) {
        s.series.flow[p] = 1.0f;
        s.series.flag.set(p, false);
    }
    return run;
}

TEST(Context, RunoffAndBaseFlowOfWaterYearsQuartersAndYears) {
    const ReproducedRun run = steadyRun(0);
    const RunContext c = buildContext(run, RecordNotes{});
    ASSERT_EQ(c.waterYears.size(), 2u);  // 1992 and 1993
    ASSERT_EQ(c.years.size(), 3u);
    for (std::int32_t year : {1992, 1993}) {
        const FlowDepths& wy = c.waterYear(1991, year);
        EXPECT_TRUE(wy.complete);
        EXPECT_NEAR(wy.runoffIn, (year == 1992 ? 366 : 365) * 0.0371901, 1e-9);  // 29 February 1992
        EXPECT_NEAR(wy.baseflowIn, 0.8 * wy.runoffIn, 1e-6);  // a steady flow: BFImax of it, after the first weeks
    }
    EXPECT_NEAR(c.year(1991, 1992).quarters[0].runoffIn, 91 * 0.0371901, 1e-9);  // January-March of 1992: 91 days
    EXPECT_NEAR(c.year(1991, 1991).total.runoffIn, 365 * 0.0371901, 1e-9);
    EXPECT_NEAR(c.baseflowIndex, 0.8, 1e-3);
    EXPECT_NEAR(c.meanBaseflowIn, c.baseflowIndex * c.meanRunoffIn, 1e-9);
    EXPECT_NEAR(c.meanRunoffIn, 1096 * 0.0371901 / 3, 1e-9);
    EXPECT_TRUE(c.sameFlowRuns.size() == 1 && c.sameFlowRuns[0].days() == 1096);
}

TEST(Context, AStretchWithoutEveryDayHasNoDepths) {
    const ReproducedRun run = steadyRun(40);  // the record begins on 10 February 1991
    const RunContext c = buildContext(run, RecordNotes{});
    EXPECT_FALSE(c.year(1991, 1991).quarters[0].complete);
    EXPECT_FALSE(c.year(1991, 1991).total.complete);
    EXPECT_TRUE(c.year(1991, 1991).quarters[1].complete);
    EXPECT_TRUE(c.waterYear(1991, 1992).complete);  // October 1991 on
    double ratio = 0;
    EXPECT_FALSE(rechargeToRunoff(1.0f, c.year(1991, 1991).total, ratio));
    EXPECT_TRUE(rechargeToRunoff(1.0f, c.waterYear(1991, 1992), ratio));
    EXPECT_NEAR(ratio, 1.0 / (366 * 0.0371901), 1e-9);  // 1992 is a leap year
}

TEST(Context, RunsOfIdenticalFlowAndOfQualifiedDays) {
    const std::vector<float> flow{1, 2, 2, 2, 2, 2, 3, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 4, 4, 4, 4, 4};
    const std::vector<SameFlowRun> runs = sameFlowRuns(flow, 5, 0.01f);  // days of zero flow left out
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].first, 2);
    EXPECT_EQ(runs[0].last, 6);
    EXPECT_EQ(runs[0].flow, 2.0f);
    EXPECT_EQ(runs[1].first, 14);  // a run at the end counts
    EXPECT_EQ(runs[1].days(), 5);
    EXPECT_EQ(sameFlowRuns(flow, 5, kNoData).size(), 3u);
    const std::vector<unsigned char> flags{0, 1, 1, 3, 0, 2};
    const std::vector<QualifiedRun> marked = qualifiedRuns(flags);
    ASSERT_EQ(marked.size(), 3u);
    EXPECT_TRUE(marked[0].first == 2 && marked[0].last == 3 && marked[0].flags == kProvisional);
    EXPECT_TRUE(marked[1].first == 4 && marked[1].flags == (kProvisional | kEstimated));
    EXPECT_TRUE(marked[2].first == 6 && marked[2].flags == kEstimated);
}

// The overview's columns gathered column by column hold what the days taken one
// by one give them: on series that begin before the axis, within it or after it,
// reach past its end or not, with days without data, recession days and
// qualified days scattered, and axes of fewer days than columns.
TEST(Overview, ColumnByColumnAsDayByDay) {
    std::mt19937 random(20270105);
    auto state = std::make_unique<RunState>();
    DaySeries& series = state->series;
    for (int round = 0; round < 300; ++round) {
        const std::int32_t axisFirst = dayNumber(1950, 1, 1);
        const std::int64_t axisDays = round % 10 == 0 ? 1 + random() % 40 : 300 + random() % 20000;
        const int columns = round % 7 == 0 ? 1 + static_cast<int>(random() % 5) : 1360;
        series.firstDay = axisFirst + static_cast<std::int32_t>(random() % 400) - 200;
        series.count = static_cast<std::int32_t>(random() % (axisDays + 400));
        RunContext context;
        context.baseflow.resize(static_cast<std::size_t>(series.count));
        context.qualifier.resize(static_cast<std::size_t>(series.count));
        for (std::int32_t p = 1; p <= series.count; ++p) {
            const unsigned r = random();
            series.flow[p] = r % 23 == 0     ? kNoData
                             : r % 19 == 0   ? 0.0f
                             : r % 4001 == 0 ? INFINITY
                                             : static_cast<float>(r % 5000) / 7.0f;
            series.flag.set(p, r % 13 == 0);
            context.baseflow[static_cast<std::size_t>(p - 1)] = series.flow[p] * 0.5f;
            context.qualifier[static_cast<std::size_t>(p - 1)] = r % 97 == 0 ? kEstimated : r % 89 == 0 ? 3 : 0;
        }
        const DayColumns general = dayColumns(series, context, axisFirst, axisDays, columns, false);
        const DayColumns quick = dayColumns(series, context, axisFirst, axisDays, columns);
        ASSERT_EQ(quick.low, general.low) << round;
        ASSERT_EQ(quick.high, general.high) << round;
        ASSERT_EQ(quick.days, general.days) << round;
        ASSERT_EQ(quick.recession, general.recession) << round;
        ASSERT_EQ(quick.marked, general.marked) << round;
        ASSERT_EQ(quick.lowest, general.lowest) << round;
        ASSERT_EQ(quick.highest, general.highest) << round;
        for (std::size_t c = 0; c < general.baseSum.size(); ++c)  // NaN where a day has no data
            ASSERT_TRUE(std::memcmp(&quick.baseSum[c], &general.baseSum[c], sizeof(double)) == 0) << round << " " << c;
    }
}

// The context's one pass over the days gives what each part gives alone: the base
// flow as separateBaseflow, each quarter as its days summed (depthsOfDays), the
// totals as a plain sum, to the bit; on records that begin and end within a
// quarter, with days without data. And the runs of one flow or of one qualifier
// are each whole and all there.
TEST(Context, ItsOnePassAsEachPartAlone) {
    std::mt19937 random(20270106);
    const auto sameBits = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (int round = 0; round < 40; ++round) {
        ReproducedRun run = steadyRun(0);
        RunState& s = *run.state;
        s.settings.drainageArea = 12.5f + static_cast<float>(round);
        s.series.firstDay = dayNumber(1991, 1, 1) + static_cast<std::int32_t>(random() % 200) - 100;
        s.series.count = 300 + static_cast<std::int32_t>(random() % 900);
        float flow = 20.0f;
        for (std::int32_t p = 1; p <= s.series.count; ++p) {
            const unsigned r = random() % 100;
            if (r < 40) flow = static_cast<float>(1 + random() % 400) / 4.0f;  // else the day before's
            s.series.flow[p] = r == 99 ? kNoData : r == 98 ? 0.0f : flow;
        }
        RecordNotes notes;
        notes.qualifiers.resize(static_cast<std::size_t>(s.series.count));
        for (std::size_t d = 0; d < notes.qualifiers.size(); ++d)
            notes.qualifiers[d] = random() % 50 == 0           ? static_cast<unsigned char>(1 + random() % 3)
                                  : d > 0 && random() % 4 != 0 ? notes.qualifiers[d - 1]
                                                               : 0;
        const std::vector<unsigned char> flags = notes.qualifiers;
        const RunContext c = buildContext(run, std::move(notes));
        const std::span<const float> flows(s.series.flow + 1, static_cast<std::size_t>(s.series.count));
        const std::vector<float> base = separateBaseflow(flows, c.filter);
        ASSERT_EQ(c.baseflow.size(), base.size());
        ASSERT_TRUE(std::memcmp(c.baseflow.data(), base.data(), base.size() * sizeof(float)) == 0) << round;
        const double toInches = INCHES_PER_CFS_DAY_PER_SQ_MI / s.settings.drainageArea;
        for (std::int32_t year = 1991; year <= 1993; ++year)
            for (int q = 0; q < 4; ++q) {
                const FlowDepths alone = depthsOfDays(s.series, base, toInches, dayNumber(year, 3 * q + 1, 1),
                                                      dayNumber(year, 3 * q + 3, daysInMonth(year, 3 * q + 3)));
                const FlowDepths& quarter = c.year(1991, year).quarters[q];
                EXPECT_EQ(quarter.complete, alone.complete) << round << " " << year << " Q" << q + 1;
                EXPECT_TRUE(sameBits(quarter.runoffIn, alone.runoffIn) &&
                            sameBits(quarter.baseflowIn, alone.baseflowIn))
                    << round << " " << year << " Q" << q + 1;
            }
        double totalFlow = 0.0, totalBase = 0.0;
        for (std::size_t d = 0; d < base.size(); ++d) totalFlow += flows[d], totalBase += base[d];
        EXPECT_TRUE(sameBits(c.meanRunoffIn, totalFlow * toInches / 3)) << round;
        EXPECT_TRUE(sameBits(c.meanBaseflowIn, totalBase * toInches / 3)) << round;

        // Each run of one flow whole, of five days at least, not at the flow left out
        // (none here); every five days of one flow within one of them.
        std::vector<char> inRun(flows.size() + 1, 0);
        for (const SameFlowRun& r : c.sameFlowRuns) {
            ASSERT_GE(r.days(), SAME_FLOW_RUN_DAYS);
            for (std::int32_t p = r.first; p <= r.last; ++p) ASSERT_EQ(flows[p - 1], r.flow) << round;
            EXPECT_TRUE(r.first == 1 || !(flows[r.first - 2] == r.flow)) << round;
            EXPECT_TRUE(r.last == s.series.count || !(flows[r.last] == r.flow)) << round;
            std::fill(inRun.begin() + r.first, inRun.begin() + r.last + 1, 1);
        }
        for (std::size_t d = 0; d + 5 <= flows.size(); ++d) {
            const bool five = std::all_of(&flows[d], &flows[d] + 5, [&](float f) { return f == flows[d]; });
            EXPECT_TRUE(!five || inRun[d + 1]) << round << " " << d;
        }
        // Each run of one qualifier whole; every day of one within a run.
        std::vector<unsigned char> marked(flags.size(), 0);
        for (const QualifiedRun& r : c.qualifiedRuns) {
            ASSERT_NE(r.flags, 0);
            for (std::int32_t p = r.first; p <= r.last; ++p) ASSERT_EQ(flags[p - 1], r.flags) << round;
            EXPECT_TRUE(r.first == 1 || flags[r.first - 2] != r.flags) << round;
            EXPECT_TRUE(r.last == s.series.count || flags[r.last] != r.flags) << round;
            std::fill(marked.begin() + r.first - 1, marked.begin() + r.last, r.flags);
        }
        EXPECT_EQ(marked, flags) << round;
    }
}

// The text of a record, a line of its own for each of `lines`.
std::string record(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) (text += line) += "\r\n";
    return text;
}

TEST(RecordNotes, StationAndQualifiersAsTheRecordGivesThem) {
    const std::string text = record({
        "# station 77700001 Synthetic creek near Nowhere",
        "# daily mean discharge, cubic feet per second",
        "agency_cd\tsite_no\tdatetime\tflow\tflow_cd",
        "5s\t15s\t20d\t14n\t10s",
        "XX\t77700001\t1991-01-01\t12\tA",
        "XX\t77700001\t1991-01-02\t12\tP",
        "XX\t77700001\t1991-01-03\t12\tA:e",
        "XX\t77700001\t1991-01-04\t12\tP:e\t4.5\tA",
        "XX\t77700001\t1991-01-05\t\te",          // no flow: the qualifier still reads
        "XX\t77700001\t1991-01-06\t12\t1",        // another code: neither
        "XX\t77700001\t1991-02-30\t12\tP",        // no such date
        "XX\t77700001\t1991-01-07\t12",           // no qualifier
        "XX\t77700001\t1991-01-08\t12\t e : P ",  // blanks around the codes
        "XX\t77700001\t1991-01-09\t12\tP e",      // a blank within a code: neither
        "XX\t77700001\t1991-01-10\t12\t P\te:x e ",
        "XX\t77700001\t1991-01-02\t12\tA",  // given again: the later line counts
        "XX\t77700001\t1990-12-31\t12\tP",  // before the days asked for
        "",
        "XX\t77700001\t1991-01-09\t12\tP",  // after the end of the record
    });
    const RecordNotes notes = scanRecordNotes(text, dayNumber(1991, 1, 1), 10);
    EXPECT_EQ(notes.station.number, "77700001");
    EXPECT_EQ(notes.station.name, "Synthetic creek near Nowhere");
    const std::vector<unsigned char> expected{
        0, 0, kEstimated, kProvisional | kEstimated, kEstimated, 0, 0, kProvisional | kEstimated, 0, kProvisional};
    EXPECT_EQ(notes.qualifiers, expected);
}

TEST(RecordNotes, TheSameReadInPiecesOfAnyLength) {
    std::string text = record({"# station 77700002 Another creek", "agency_cd\tsite_no", "5s\t15s"});
    for (int day = 1; day <= 28; ++day) {
        text += "XX\t77700002\t1991-02-";
        text += static_cast<char>('0' + day / 10);
        text += static_cast<char>('0' + day % 10);
        text += day % 3 == 0 ? "\t5\tP\n" : "\t5\tA\n";
    }
    const std::int32_t first = dayNumber(1991, 2, 1);
    const RecordNotes whole = scanRecordNotes(text, first, 28);
    EXPECT_EQ(whole.qualifiers[2], kProvisional);
    for (std::size_t piece : {1u, 2u, 7u, 64u}) {
        RecordScanner scanner(first, 28);
        for (std::size_t at = 0; at < text.size(); at += piece)
            scanner.addText(std::string_view(text).substr(at, piece));
        const RecordNotes notes = scanner.finish();
        EXPECT_EQ(notes.qualifiers, whole.qualifiers) << piece;
        EXPECT_EQ(notes.station.name, "Another creek") << piece;
    }
}

// Notes gathered for the days of a period, taken for the days of a series within
// it, or for days that reach past either end (which have no qualifier).
TEST(RecordNotes, TheNotesOfTheDaysOfASeries) {
    RecordNotes notes;
    notes.station = {"77700001", "Synthetic creek"};
    notes.qualifiers = {1, 2, 3, 0, 1};  // days 100 to 104
    const struct {
        std::int32_t first, days;
        std::vector<unsigned char> expected;
    } cases[] = {{100, 5, {1, 2, 3, 0, 1}}, {102, 2, {3, 0}}, {98, 4, {0, 0, 1, 2}},
                 {103, 4, {0, 1, 0, 0}},    {200, 2, {0, 0}}, {101, 0, {}}};
    for (const auto& c : cases) {
        const RecordNotes taken = notesOfDays(notes, 100, c.first, c.days);
        EXPECT_EQ(taken.qualifiers, c.expected) << c.first << " " << c.days;
        EXPECT_EQ(taken.station.name, "Synthetic creek");
    }
}

// The short way for lines that repeat the start of the line before gives what the
// general way gives, on lines that break the repetition in every way: another
// agency, site, year or month, a day outside the month or not a number, a missing
// tab, a line end of CR LF or LF, a flow or qualifier missing or of other codes.
TEST(RecordNotes, TheShortWayReadsAsTheGeneralWay) {
    // Starts of every length the short way takes in words, and longer.
    const char* const starts[] = {"XX\t77700001\t", "XX\t77700002\t",  "YY\t77700001\t",           "XX\t 77700001 \t",
                                  "XX\t1\t",        "XX\t777000010\t", "AGENCY\t777000010000001\t"};
    const char* const months[] = {"1991-01-", "1991-02-", "1992-02-", "1991-13-", "1991-1-"};
    const char* const days[] = {"01", "02", "15", "28", "29", "30", "31", "00", "32", "3x", "7"};
    const char* const rests[] = {"\t12\tA", "\t12\tP", "\t\te",         "\t12\tA:e\t4\tP", "\t12",
                                 "\t12\t",  "12\tP",   "\t12\t e : P ", "\t12\te\r",       "\t",
                                 "\t12\re", "\te\t",   "\t1\tP\te",     "\t1\te\tP"};
    std::mt19937 random(20261222);
    auto pick = [&](const auto& list) { return list[random() % std::size(list)]; };
    std::string text = record({"# station 77700001 Synthetic creek", "agency_cd\tsite_no", "5s\t15s"});
    std::string start = starts[0], month = months[0];
    for (int i = 0; i < 3000; ++i) {
        // Mostly the start of the line before and the next day, as in a record.
        if (random() % 16 == 0) start = pick(starts);
        if (i % 28 == 0) month = random() % 4 == 0 ? pick(months) : months[random() % 3];
        const int day = i % 28 + 1;
        const std::string next = {static_cast<char>('0' + day / 10), static_cast<char>('0' + day % 10)};
        ((text += start) += month) += random() % 8 == 0 ? std::string(pick(days)) : next;
        (text += pick(rests)) += random() % 2 == 0 ? "\r\n" : "\n";
    }
    const std::int32_t first = dayNumber(1991, 1, 1);
    const RecordNotes general = [&] {
        RecordScanner scanner(first, 800, false);
        scanner.addText(text);
        return scanner.finish();
    }();
    const RecordNotes quick = scanRecordNotes(text, first, 800);
    EXPECT_EQ(quick.qualifiers, general.qualifiers);
    EXPECT_EQ(quick.station.number, general.station.number);
    // In pieces too, whose ends fall within lines, in any field.
    for (std::size_t piece : {1u, 5u, 13u, 61u, 4096u}) {
        RecordScanner scanner(first, 800);
        for (std::size_t at = 0; at < text.size(); at += piece)
            scanner.addText(std::string_view(text).substr(at, piece));
        EXPECT_EQ(scanner.finish().qualifiers, general.qualifiers) << piece;
    }
    EXPECT_GT(std::count(general.qualifiers.begin(), general.qualifiers.end(), kProvisional), 10);
    EXPECT_GT(std::count(general.qualifiers.begin(), general.qualifiers.end(), kEstimated), 10);
}

// A record that runs on from month to month, December to January and through the
// end of February in leap years and others, read the short way as the general way
// reads it: with months left out, given twice or out of order, and first days of
// a month that it does not have (the 31st of a month of 30, the 29th of February
// 1900), up to the last month that has a date of four digits.
TEST(RecordNotes, MonthAfterMonthTheShortWayReadsAsTheGeneralWay) {
    std::mt19937 random(20270105);
    // A backspace after a tab too, which a word's search for tabs may take for one.
    const char* const rests[] = {"\t12\t", "\t12\tP", "\t7\te", "\t\tA", "\t12", "\t3\tP:e\tx", "\t1\t\bP", "\t\b\te"};
    for (const std::int32_t startYear : {1899, 1903, 9998}) {
        std::string text = record({"# station 77700001 Synthetic creek", "agency_cd\tsite_no", "5s\t15s"});
        std::int32_t year = startYear, month = 10;
        for (int months = 0; months < 30; ++months) {
            const int days = daysInMonth(year, month);
            const unsigned r = random() % 6;
            const int firstDay = r == 0 ? days + 1 : r == 1 ? 0 : r == 2 ? 29 : 1;  // some that are no day
            for (int day = firstDay; day <= std::max(days, firstDay); ++day) {
                const std::string date = std::to_string(year) + (month < 10 ? "-0" : "-") + std::to_string(month) +
                                         (day < 10 ? "-0" : "-") + std::to_string(day);
                ((text += "XX\t77700001\t") += date) += rests[random() % std::size(rests)];
                text += random() % 3 == 0 ? "\r\n" : "\n";
            }
            // The next month mostly; else one left out, the same again or the one before.
            const unsigned step = random() % 10;
            const int by = step == 0 ? 2 : step == 1 ? 0 : step == 2 ? -1 : 1;
            month += by;
            if (month > 12) month -= 12, ++year;
            if (month < 1) month += 12, --year;
        }
        const std::int32_t first = dayNumber(startYear, 10, 1);
        RecordScanner general(first, 1000, false);
        general.addText(text);
        const RecordNotes expected = general.finish();
        EXPECT_EQ(scanRecordNotes(text, first, 1000).qualifiers, expected.qualifiers) << startYear;
        for (std::size_t piece : {3u, 17u, 64u, 1000u}) {
            RecordScanner scanner(first, 1000);
            for (std::size_t at = 0; at < text.size(); at += piece)
                scanner.addText(std::string_view(text).substr(at, piece));
            EXPECT_EQ(scanner.finish().qualifiers, expected.qualifiers) << startYear << " " << piece;
        }
        EXPECT_GT(std::count(expected.qualifiers.begin(), expected.qualifiers.end(), kProvisional), 20);
    }
}

// A day given again without a qualifier loses the one it had, whichever way each
// of its lines is read: the first by the general way (a line of another agency
// before it), or by the short way's longer scan (a flow too long for one word),
// the second by the short way.
TEST(RecordNotes, ADayGivenAgainWithoutAQualifierHasNone) {
    for (const char* marking : {"YY\t77700001\t1991-01-03\t12\tP", "XX\t77700001\t1991-01-03\t123456789\tP"}) {
        const std::string text =
            record({"agency_cd\tsite_no", "5s\t15s", "XX\t77700001\t1991-01-01\t12\t", "XX\t77700001\t1991-01-02\t12\t",
                    marking, "XX\t77700001\t1991-01-04\t12\t", "XX\t77700001\t1991-01-05\t12\t",
                    "XX\t77700001\t1991-01-03\t12\t", "XX\t77700001\t1991-01-06\t12\te"});
        RecordScanner general(dayNumber(1991, 1, 1), 6, false);
        general.addText(text);
        const std::vector<unsigned char> expected{0, 0, 0, 0, 0, kEstimated};
        EXPECT_EQ(general.finish().qualifiers, expected) << marking;
        EXPECT_EQ(scanRecordNotes(text, dayNumber(1991, 1, 1), 6).qualifiers, expected) << marking;
    }
}

// The first line of a month on a day that the month does not have (the 31st of
// April after March's 31 days) is no day: it marks none, not the day after the
// month's end, though the month before has that many days.
TEST(RecordNotes, AMonthsFirstLineOnADayItDoesNotHaveIsNoDay) {
    const std::string text =
        record({"agency_cd\tsite_no", "5s\t15s", "XX\t77700001\t1991-03-30\t12\t", "XX\t77700001\t1991-03-31\t12\t",
                "XX\t77700001\t1991-04-31\t12\tP", "XX\t77700001\t1991-05-02\t12\t"});
    const std::int32_t first = dayNumber(1991, 3, 30);
    const std::vector<unsigned char> expected(40, 0);
    RecordScanner general(first, 40, false);
    general.addText(text);
    EXPECT_EQ(general.finish().qualifiers, expected);
    EXPECT_EQ(scanRecordNotes(text, first, 40).qualifiers, expected);
}

TEST(RecordNotes, AStationNamedOnlyWhereTheNumbersAgree) {
    const struct {
        std::string text;
        const char* number;
        const char* name;
    } cases[] = {
        {record({"agency_cd", "5s", "XX\t00000001\t1991-01-01\t1\tA"}), "00000001", ""},
        {record({"# station 77700003 Mill brook", "agency_cd", "5s", "XX\t77700009\t1991-01-01\t1\tA"}), "77700009",
         ""},
        {record({"# station 77700003 Mill brook", "agency_cd", "5s"}), "77700003", "Mill brook"},
        {record({"# Station 77700004", "agency_cd", "5s", "XX\t77700004\t1991-01-01\t1"}), "77700004", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const RecordNotes notes = scanRecordNotes(c.text, 0, 0);
        EXPECT_EQ(notes.station.number, c.number) << c.text;
        EXPECT_EQ(notes.station.name, c.name) << c.text;
    }
}

// A panel's axis holds the flows and the values of the method, but for those more
// than a decade below the lowest flow.
TEST(Panels, TheRangeHoldsTheMethodButWhatLiesFarBelow) {
    struct Case {
        std::vector<float> flows, geometry;
        double low, high;
    };
    const Case cases[] = {
        {{20, 30, 400}, {}, 20, 500},
        {{20, 30, 400}, {5, 900}, 5, 1000},        // QB below the flows, QC above: both held
        {{20, 30, 400}, {1.9f, -3, 0}, 20, 500},   // far below, or no logarithm: clipped
        {{20, 30, 400}, {2.0f}, 2, 500},           // a decade below: held
        {{0, 0.01f, 0.5f}, {0.001f}, 0.001, 0.5},  // zero flows have no logarithm
        {{7, 7}, {}, 5, 10},                       // one flow: a step around it
    };
    for (const Case& c : cases) {
        FlowRange range;
        for (float f : c.flows) range.flow(f);
        for (float g : c.geometry) range.geometry(g);
        EXPECT_DOUBLE_EQ(range.low(), c.low);
        EXPECT_DOUBLE_EQ(range.high(), c.high);
    }
    EXPECT_TRUE(FlowRange().empty());
}

// A placer reset places as a new one: nothing of the figure before stays in the way.
TEST(Labels, APlacerResetPlacesAsANewOne) {
    const Box area{0, 0, 200, 60};
    LabelPlacer used(area);
    for (double x = 0; x < 200; x += 7) used.reserve({x, 0, x + 5, 60});  // every spot taken
    EXPECT_FALSE(used.place(100, 30, 24, 11));
    used.reset();
    LabelPlacer fresh(area);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> x(0, 200), y(0, 60);
    for (int i = 0; i < 100; ++i) {
        const double px = x(random), py = y(random);
        const std::optional<Box> a = fresh.place(px, py, 24, 11), b = used.place(px, py, 24, 11);
        ASSERT_EQ(a.has_value(), b.has_value()) << i;
        if (a) {
            EXPECT_EQ(a->left, b->left) << i;
            EXPECT_EQ(a->top, b->top) << i;
        }
    }
}

// The placer's cells only spare comparisons: every label goes where a placer that
// tries each spot against every box taken before would put it, on figures shaped like
// the panels (points along a line, many near one another, some beyond the area).
TEST(Labels, PlacedAsByComparingWithEveryBox) {
    struct EveryBox {
        Box area;
        std::vector<Box> taken;
        std::optional<Box> place(double x, double y, double width, double height) {
            for (const auto& [left, top] : labelSpots(x, y, width, height)) {
                const Box box{left, top, left + width, top + height};
                if (!box.inside(area)) continue;
                const Box air = withAir(box);
                if (std::any_of(taken.begin(), taken.end(), [&](const Box& other) { return air.overlaps(other); }))
                    continue;
                taken.push_back(box);
                return box;
            }
            return std::nullopt;
        }
    };
    const Box areas[] = {{63, 49, 698, 213}, {0, 0, 200, 60}, {-40.5, 10.25, 33, 700}, {5, 5, 6, 6}};
    std::mt19937 random(11);
    // A placer for each area, reset for each of its figures as the page's is.
    std::vector<LabelPlacer> placers(std::begin(areas), std::end(areas));
    int placed = 0, left = 0;
    for (int figure = 0; figure < 400; ++figure) {
        const Box& area = areas[figure % 4];
        LabelPlacer& placer = placers[static_cast<std::size_t>(figure % 4)];
        placer.reset();
        EveryBox every{area, {}};
        const double w = area.right - area.left, h = area.bottom - area.top;
        std::uniform_real_distribution<double> along(-0.1, 1.1), share(0, 1), size(3, 40);
        const int points = std::uniform_int_distribution<int>(0, 80)(random);
        double y = area.top + h * share(random);
        for (int i = 0; i < points; ++i) {
            // A walk, with now and then a jump, and boxes of the sizes of points and texts.
            y += (share(random) - 0.5) * h * (i % 9 == 0 ? 1.0 : 0.1);
            const double x = area.left + w * along(random), r = i % 3 == 0 ? size(random) / 4 : 2.5;
            const Box point{x - r, y - r, x + r, y + r};
            placer.reserve(point);
            every.taken.push_back(point);
        }
        for (int i = 0; i < points; ++i) {
            const double x = area.left + w * along(random), at = area.top + h * along(random);
            const double width = size(random), height = i % 5 == 0 ? size(random) : 12.804;
            const std::optional<Box> a = placer.place(x, at, width, height), b = every.place(x, at, width, height);
            ASSERT_EQ(a.has_value(), b.has_value()) << figure << " " << i;
            if (!a) {
                ++left;
                continue;
            }
            ++placed;
            EXPECT_EQ(a->left, b->left) << figure << " " << i;
            EXPECT_EQ(a->top, b->top) << figure << " " << i;
        }
    }
    EXPECT_GT(placed, 2000);
    EXPECT_GT(left, 2000);
}

// A label goes next to its own point, as a panel reserves it: above right, then
// above left, below right and below left as those are taken, each clear of the
// point's box by the label's air.
TEST(Labels, TakeTheSpotsNextToTheirPointFirst) {
    const LabelSpot expected[] = {{103.5, 15.5}, {76.5, 15.5}, {103.5, 33.5}, {76.5, 33.5}};
    for (std::size_t taken = 0; taken < std::size(expected); ++taken) {
        LabelPlacer placer({0, 0, 200, 60});
        placer.reserve(pointBox(100, 30));
        for (std::size_t k = 0; k < taken; ++k)
            placer.reserve({expected[k].left, expected[k].top, expected[k].left + 20, expected[k].top + 11});
        const std::optional<Box> box = placer.place(100, 30, 20, 11);
        ASSERT_TRUE(box) << taken;
        EXPECT_EQ(box->left, expected[taken].left) << taken;
        EXPECT_EQ(box->top, expected[taken].top) << taken;
        EXPECT_FALSE(withAir(*box).overlaps(pointBox(100, 30))) << taken;
    }
}

TEST(Labels, NeverOverlapAndStayInTheirArea) {
    LabelPlacer placer({0, 0, 200, 60});
    placer.reserve({95, 25, 105, 35});  // a point of the method
    std::vector<Box> placed;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> x(0, 200), y(0, 60);
    int left = 0;
    for (int i = 0; i < 200; ++i) {
        const std::optional<Box> box = placer.place(x(random), y(random), 24, 11);
        if (!box) {
            ++left;
            continue;
        }
        EXPECT_TRUE(box->inside({0, 0, 200, 60}));
        EXPECT_FALSE(box->overlaps({95, 25, 105, 35}));
        for (const Box& other : placed) EXPECT_FALSE(box->overlaps(other));
        placed.push_back(*box);
    }
    EXPECT_GT(placed.size(), 10u);
    EXPECT_GT(left, 0);  // the area is full long before 200 labels
    // A label of DejaVu Sans digits: three and a point.
    EXPECT_NEAR(textWidth("0.12", 11), (3 * 0.636 + 0.318) * 11, 1e-9);
    EXPECT_GT(textWidth("\u22120.12", 11), textWidth("-0.12", 11));
}

TEST(Numbers, AsTheyAreShownOnThePage) {
    const struct {
        double value;
        const char *flow, *inches, *days;
    } cases[] = {
        {2.3914912, "2.39", "2.39", "2.4"},
        {12.863999, "12.9", "12.86", "12.9"},
        {958.2406, "958", "958.24", "958.2"},
        {12345.6, "12300", "12345.60", "12345.6"},
        {999.7, "1000", "999.70", "999.7"},
        {0.012345, "0.0123", "0.01", "0.0"},
        {0.0, "0", "0.00", "0.0"},
        {-0.001, "\u22120.00100", "0.00", "0.0"},  // no minus zero
        {-347.8, "\u2212348", "\u2212347.80", "\u2212347.8"},
        {1e20, "1e+20", "1e+20", "1e+20"},  // far beyond any flow: with an exponent
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shownFlow(c.value), c.flow) << c.value;
        EXPECT_EQ(shownInches(c.value), c.inches) << c.value;
        EXPECT_EQ(shownDays(c.value), c.days) << c.value;
    }
    std::string text = "Peak: ";
    {
        Appender out(text);
        out("QP ").flow(2950.4)(" cfs, RECH ").inches(-0.654)(" in, ").integer(17);
        EXPECT_EQ(text, "Peak: ");  // gathered, not yet added
    }
    EXPECT_EQ(text, "Peak: QP 2950 cfs, RECH \u22120.65 in, 17");
}

TEST(Numbers, BarAxesReachPastTheBars) {
    EXPECT_EQ(ticksWithHeadroom(0, 9.95, 5), (std::vector<double>{0, 2, 4, 6, 8, 10, 12}));
    EXPECT_EQ(ticksWithHeadroom(0, 7.5, 5), (std::vector<double>{0, 2, 4, 6, 8}));  // a quarter step beyond
    EXPECT_EQ(ticksWithHeadroom(-0.3, 2.9, 5), (std::vector<double>{-1, 0, 1, 2, 3, 4}));
    EXPECT_EQ(ticksWithHeadroom(-2, 0, 5), (std::vector<double>{-2.5, -2, -1.5, -1, -0.5, 0}));
}

// Each point of a path, rounded to a tenth of a pixel, read back from the relative steps.
std::vector<std::pair<double, double>> pointsOf(const std::string& data) {
    std::vector<std::pair<double, double>> points;
    double x = 0, y = 0;
    const char* p = data.data();
    const char* const end = p + data.size();
    while (p < end) {
        const char command = *p++;
        double dx = 0, dy = 0;
        p = std::from_chars(p, end, dx).ptr;
        if (*p == ' ') ++p;
        p = std::from_chars(p, end, dy).ptr;
        x += dx, y += dy;
        if (command == 'l' || command == 'm') points.emplace_back(x, y);
        if (p < end && *p == 'h') p += 2;  // a dot
    }
    return points;
}

TEST(Paths, WrittenShortWithoutAddingUpTheRounding) {
    PathWriter path;
    double y = 100;
    std::vector<std::pair<double, double>> drawn;
    for (int i = 0; i < 1000; ++i) {
        y += std::sin(i * 0.7) * 3.33;
        const double x = 10 + i * 1.6547;
        drawn.emplace_back(x, y);
        if (i == 0) {
            path.moveTo(x, y);
        } else {
            path.lineTo(x, y);
        }
    }
    const auto read = pointsOf(path.data());
    ASSERT_EQ(read.size(), drawn.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_NEAR(read[i].first, drawn[i].first, 0.05 + 1e-9);
        EXPECT_NEAR(read[i].second, drawn[i].second, 0.05 + 1e-9);
    }
}

// Many steps at once write what the steps one by one write: small and large, up and
// down, across the writer's flushes, after a first point and after none.
TEST(Paths, StepsAtOnceAsOneByOne) {
    std::vector<double> xs, ys;
    for (int i = 0; i < 3000; ++i) {
        xs.push_back(62 + i * 1.6481 + (i % 97 == 0 ? -500.04 : 0));
        ys.push_back(120 + std::sin(i * 0.37) * (i % 5 == 0 ? 2000 : 9.96) + (i % 11) * 0.05);
    }
    for (const bool moved : {true, false}) {
        PathWriter oneByOne, atOnce;
        if (moved) oneByOne.moveTo(3.25, -7.5), atOnce.moveTo(3.25, -7.5);
        for (std::size_t i = 0; i < xs.size(); ++i) oneByOne.lineTo(xs[i], ys[i]);
        atOnce.linesTo(xs.data(), ys.data(), 1000);
        atOnce.linesTo(xs.data() + 1000, ys.data() + 1000, 0);
        atOnce.linesTo(xs.data() + 1000, ys.data() + 1000, xs.size() - 1000);
        atOnce.lineTo(1, 1), oneByOne.lineTo(1, 1);  // and the point before carried on
        ASSERT_GT(oneByOne.data().size(), 3 * 4096u);
        EXPECT_EQ(atOnce.data(), oneByOne.data()) << moved;
    }
}

// A line left with fewer vertices still passes every point within its tolerance.
TEST(Paths, ALineOfFewerVerticesPassesEveryPoint) {
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 600; ++i) {
        const double decay = 180 - 40 * std::log10(1 + (i % 150));           // recessions, straight or nearly
        points.emplace_back(5 + i * 1.6, decay + (i % 150 == 0 ? -30 : 0));  // days on whole tenths of a pixel
    }
    PathWriter path;
    {
        Polyline line(path, 0.25);
        for (const auto& [x, y] : points) line.point(x, y);
    }
    const auto vertices = pointsOf(path.data());
    EXPECT_LT(vertices.size(), points.size() / 3);
    std::size_t v = 0;
    for (const auto& [x, y] : points) {
        while (v + 1 < vertices.size() && vertices[v + 1].first < x - 1e-9) ++v;
        ASSERT_LT(v + 1, vertices.size() + 1);
        const auto& [x0, y0] = vertices[v];
        const auto& [x1, y1] = vertices[std::min(v + 1, vertices.size() - 1)];
        const double onLine = x1 > x0 ? y0 + (y1 - y0) * (x - x0) / (x1 - x0) : y0;
        EXPECT_NEAR(onLine, y, 0.25 + 0.05 + 1e-9) << "x " << x;  // the tolerance, and the rounding of a vertex
    }
}

// A line whose every point is a vertex (a zigzag wider than the tolerance) is the
// path of its points one by one, across the writer's flushes, and a second line
// after it carries on from its last point.
TEST(Paths, ALineOfEveryVertexIsItsPointsOneByOne) {
    PathWriter line, oneByOne;
    for (int part = 0; part < 2; ++part) {
        Polyline polyline(line, 0.25);
        for (int i = 0; i < 2000; ++i) {
            const double x = 62 + part * 3000 + i * 1.6481, y = 120 + (i % 2 == 0 ? 1 : -1) * (0.6 + (i % 7) * 37.3);
            polyline.point(x, y);
            if (i == 0) {
                oneByOne.moveTo(x, y);
            } else {
                oneByOne.lineTo(x, y);
            }
        }
    }
    ASSERT_GT(oneByOne.data().size(), 3 * 4096u);
    EXPECT_EQ(line.data(), oneByOne.data());
}

// The short way of a whole flow gives what the general conversion gives.
TEST(CsvTable, WholeFlowsAndLongFields) {
    for (int n = -99999; n <= 99999; n += n % 1000 == 0 ? 1 : 7) {
        if (n == 0) continue;
        CsvTable t({"v"});
        t.real(static_cast<float>(n)).endRow();
        char digits[32];
        const std::string expected(digits, std::to_chars(digits, digits + sizeof digits, static_cast<float>(n)).ptr);
        ASSERT_EQ(t.content(), "v\r\n" + expected + "\r\n") << n;
    }
    CsvTable t({"a", "b"});
    const std::string long1(700, 'x'), long2(300, 'y');
    t.text("short").text(long1).endRow();
    t.text(long2).text(long2).endRow();
    EXPECT_EQ(t.content(), "a,b\r\nshort," + long1 + "\r\n" + long2 + "," + long2 + "\r\n");
}

}  // namespace
}  // namespace kesp
