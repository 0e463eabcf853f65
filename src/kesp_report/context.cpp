/*
 * Builds the RunContext of a run in one ordered pass over its day series. That pass carries a
 * single base flow filter and fills the quarters, from which the calendar and water years are
 * added up. Later steps compare the finished years with the recharge, then gather runs of equal
 * flow and runs of qualified days. Positions in the series count from 1 while the vectors and
 * spans count from 0, so many lines shift by one. The entry points differ only in where the record
 * notes come from: passed in, read from the file, or moved out of the run.
 */
#include "kesp_report/context.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "analysis/recharge.h"
#include "text/diagnostic.h"
#include "text/file_path.h"
#include "text_reports/period_reports.h"

namespace kesp {

namespace {

std::int32_t lastDayOf(std::int32_t year, int month) { return dayNumber(year, month, daysInMonth(year, month)); }

// One incomplete part makes the total incomplete with zero depths, so a partial sum is never
// passed on as a year.
FlowDepths sum(std::initializer_list<const FlowDepths*> parts) {
    FlowDepths total{true, 0.0, 0.0};
    for (const FlowDepths* part : parts) {
        if (!part->complete) return {};
        total.runoffIn += part->runoffIn;
        total.baseflowIn += part->baseflowIn;
    }
    return total;
}

}  // namespace

FlowDepths depthsOfDays(const DaySeries& series, std::span<const float> baseflow, double toInches, std::int32_t first,
                        std::int32_t last) {
    // Day numbers become positions: with firstDay 1000, day 1000 is position 1. A stretch that is
    // empty or reaches outside the series comes back incomplete.
    const std::int32_t from = first - series.firstDay + 1, to = last - series.firstDay + 1;
    if (from < 1 || to > series.count || to < from) return {};
    double flow = 0.0, base = 0.0;
    for (std::int32_t p = from; p <= to; ++p) {
        flow += series.flow[p];
        base += baseflow[static_cast<std::size_t>(p - 1)];
    }
    return {true, flow * toInches, base * toInches};
}

// A NaN in `leftOut` leaves nothing out, since no flow compares equal to it. For the same reason a
// NaN day never joins a neighbour and forms a run of its own.
std::vector<SameFlowRun> sameFlowRuns(std::span<const float> flow, std::int32_t minimumDays, float leftOut) {
    std::vector<SameFlowRun> runs;
    const float* const f = flow.data();
    const std::size_t n = flow.size();
    if (n == 0) return runs;
    // The flow of the run held in a register, each day held against it.
    std::size_t start = 0;
    float first = f[0];
    // `end` is the index just past the run, which is also the position of its last day: start 3
    // and end 8 give positions 4 to 8, five days.
    const auto ended = [&](std::size_t end) {
        if (static_cast<std::int64_t>(end - start) >= minimumDays && first != leftOut) {
            SameFlowRun run;
            run.first = static_cast<std::int32_t>(start) + 1;
            run.last = static_cast<std::int32_t>(end);
            run.flow = first;
            runs.push_back(run);
        }
    };
    for (std::size_t i = 1; i < n; ++i) {
        const float x = f[i];
        if (x == first) continue;
        ended(i);
        start = i;
        first = x;
    }
    // No change of flow closes the last run, so it is closed here.
    ended(n);
    return runs;
}

std::vector<QualifiedRun> qualifiedRuns(std::span<const unsigned char> flags) {
    std::vector<QualifiedRun> runs;
    const unsigned char* const f = flags.data();
    const std::size_t n = flags.size();
    for (std::size_t i = 0; i < n;) {
        if (f[i] == 0) {
            // Most days have none: passed over eight at a time.
            ++i;
            // The bound is tested before the copy, so no read passes the end of the flags. memcpy
            // allows any alignment, and a zero word means eight zero bytes in either byte order.
            for (std::uint64_t word; i + 8 <= n && (std::memcpy(&word, f + i, 8), word == 0);) i += 8;
            continue;
        }
        std::size_t end = i + 1;
        while (end < n && f[end] == f[i]) ++end;
        QualifiedRun run;
        run.first = static_cast<std::int32_t>(i) + 1;
        run.last = static_cast<std::int32_t>(end);
        run.flags = f[i];
        runs.push_back(run);
        i = end;
    }
    return runs;
}

// `ratio` is written only when the result is true. The negated comparison also turns away a NaN
// runoff.
bool rechargeToRunoff(float rechargeIn, const FlowDepths& depths, double& ratio) {
    if (rechargeIn == INCOMPLETE_MONTH_VALUE || !depths.complete || !(depths.runoffIn > 0.0)) return false;
    ratio = static_cast<double>(rechargeIn) / depths.runoffIn;
    return true;
}

RunContext buildContext(const ReproducedRun& run, RecordNotes notes, double bfiMax) {
    const RunState& s = *run.state;
    const DaySeries& series = s.series;
    const RunSettings& settings = run.settings();
    const auto count = static_cast<std::size_t>(series.count);
    RunContext c;
    c.station = std::move(notes.station);

    c.filter = {dailyRecessionConstant(settings.recessionIndex), bfiMax};
    const std::span<const float> flows(series.flow + 1, count);

    // One pass over the days: their base flow, the sums of the quarters held
    // whole by the series, and the sums of all days, each added in day order as
    // separateBaseflow, depthsOfDays and a plain sum would add them.
    const double toInches = INCHES_PER_CFS_DAY_PER_SQ_MI / settings.drainageArea;
    c.baseflow.resize(count);
    BaseflowSteps steps(c.filter);
    double totalFlow = 0.0, totalBase = 0.0;
    std::int32_t done = 0;  // the positions passed
    // Takes the days after `done` up to `last`, so calls must come in rising order. The filter is
    // copied back at the end, which lets the next call go on from the day before it. Without a
    // `quarter` the days count only towards the totals.
    const auto pass = [&](std::int32_t last, FlowDepths* quarter) {
        // All held in locals through the loop, in registers.
        double flow = 0.0, base = 0.0, allFlow = totalFlow, allBase = totalBase;
        BaseflowSteps filter = steps;
        const float* const in = series.flow;
        float* const out = c.baseflow.data();
        for (std::int32_t p = done + 1; p <= last; ++p) {
            const float q = in[p];
            const float b = filter.next(q);
            out[p - 1] = b;
            allFlow += q, allBase += b;
            flow += q, base += b;
        }
        steps = filter;
        totalFlow = allFlow, totalBase = allBase;
        done = last;
        if (quarter != nullptr) *quarter = {true, flow * toInches, base * toInches};
    };

    // Quarters from the days, years and water years from the quarters.
    const WaterYears waterYears = waterYearsOf(settings.startYear, settings.endYear);
    for (std::int32_t year = settings.startYear; year <= settings.endYear; ++year) {
        RunContext::Year y;
        for (int q = 0; q < 4; ++q) {
            // The quarter's first and last month: q = 2 gives months 7 to 9, July to September.
            const std::int32_t from = dayNumber(year, 3 * q + 1, 1) - series.firstDay + 1,
                               to = lastDayOf(year, 3 * q + 3) - series.firstDay + 1;
            if (from < 1 || to > series.count || to < from) continue;  // incomplete
            // Catches up on days that skipped quarters left behind, so the filter sees every day.
            // Between adjoining quarters it does nothing.
            pass(from - 1, nullptr);
            pass(to, &y.quarters[q]);
        }
        y.total = sum({&y.quarters[0], &y.quarters[1], &y.quarters[2], &y.quarters[3]});
        if (waterYears.holds(year)) {
            // October to December of the year before (none before the period), then January to September.
            const FlowDepths none;
            // `y` is not yet in c.years, so back() is still the year before; appending `y` earlier
            // would take the wrong October to December.
            const FlowDepths& octDec = c.years.empty() ? none : c.years.back().quarters[3];
            c.waterYears.push_back(sum({&octDec, &y.quarters[0], &y.quarters[1], &y.quarters[2]}));
        }
        c.years.push_back(y);
    }
    // The days after the last whole quarter must be in the totals, and in c.baseflow, before the
    // index and means are taken.
    pass(series.count, nullptr);
    if (totalFlow > 0.0) c.baseflowIndex = totalBase / totalFlow;
    c.meansGiven = run.complete();
    // Both end years count: 1995 to 2022 is 28 years.
    const double years = settings.endYear - settings.startYear + 1;
    c.meanRunoffIn = totalFlow * toInches / years;
    c.meanBaseflowIn = totalBase * toInches / years;

    // Years whose recharge exceeds their streamflow.
    for (std::int32_t year = settings.startYear; year <= settings.endYear; ++year) {
        double ratio = 0.0;
        if (waterYears.holds(year)) {
            const float recharge = waterYearTotal(s.monthly, year);
            // `ratio` is looked at only after a true result, so a value left from an earlier year
            // has no effect.
            if (rechargeToRunoff(recharge, c.waterYear(settings.startYear, year), ratio) && ratio > 1.0)
                c.rechargeOverRunoff.push_back({true, year, recharge, c.waterYear(settings.startYear, year).runoffIn});
        }
        const float recharge = yearTotals(s.monthly, year).yearTotal;
        const FlowDepths& total = c.year(settings.startYear, year).total;
        if (rechargeToRunoff(recharge, total, ratio) && ratio > 1.0)
            c.rechargeOverRunoff.push_back({false, year, recharge, total.runoffIn});
    }

    for (std::int32_t p = 1; p <= s.peaks.peakCount; ++p) {
        if (s.peaks.rows[p].RECH < 0.0f) {
            ++c.negativePeaks;
            c.negativeRechargeIn += s.peaks.rows[p].RECH;
        }
    }

    // Runs of identical flow; a dry channel stays at zero, so days of zero flow are left out.
    c.sameFlowRuns =
        sameFlowRuns(flows, SAME_FLOW_RUN_DAYS, run.zeroFlows ? run.zeroFlow : std::numeric_limits<float>::quiet_NaN());

    // The record's qualifiers of the days of the series.
    c.qualifier = std::move(notes.qualifiers);
    // Gives every position a qualifier: days beyond the end of the notes get none, and surplus
    // entries are cut.
    c.qualifier.resize(count, 0);
    c.qualifiedRuns = qualifiedRuns(c.qualifier);
    for (const QualifiedRun& r : c.qualifiedRuns) {
        // A day with both bits counts in both totals.
        if (r.flags & kProvisional) c.provisionalDays += r.days();
        if (r.flags & kEstimated) c.estimatedDays += r.days();
        const DayDate first = series.date(r.first), last = series.date(r.last);
        // A run may cross into a new water year: 28 September to 3 October 2010 adds 2010 and
        // 2011. Runs come in date order, so comparing with the last entry is enough to keep the
        // list rising and free of duplicates.
        for (std::int32_t wy = waterYearOf(first.yearSlot + YEAR_SLOT_OFFSET, first.month);
             wy <= waterYearOf(last.yearSlot + YEAR_SLOT_OFFSET, last.month); ++wy)
            if (c.qualifiedWaterYears.empty() || c.qualifiedWaterYears.back() < wy) c.qualifiedWaterYears.push_back(wy);
    }
    return c;
}

// The notes are moved out and then reset, so a second call for the same run reads them from the
// file.
RunContext takeContext(ReproducedRun& run, const std::filesystem::path& directory, double bfiMax) {
    if (!run.notes) return readContext(run, directory, bfiMax);
    RecordNotes notes = std::move(*run.notes);
    run.notes.reset();
    return buildContext(run, std::move(notes), bfiMax);
}

RunContext readContext(const ReproducedRun& run, const std::filesystem::path& directory, double bfiMax) {
    const DaySeries& series = run.state->series;
    const std::string record(trimmedBlanks(run.settings().streamflowFileName));
    // The notes are asked for from the first day of the series and for its length, so that entry 0
    // belongs to position 1.
    return buildContext(run, readRecordNotes(directory / filePath(record), series.firstDay, series.count), bfiMax);
}

}  // namespace kesp
