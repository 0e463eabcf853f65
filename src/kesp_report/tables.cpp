/*
 * Writes the results of a repeated run as seven CSV tables, each built row by row in a CsvTable
 * and passed to a TextFiles sink. writeCsvTables opens a named file, lets one table function fill
 * it and closes it, so the table functions themselves only write. The peak and day tables hand
 * their text on in parts as it grows; the others write once, at their end. A value that cannot be
 * given becomes an empty field, so that the fields of a row stay under their headings. csvTables
 * takes the same path with a sink that holds the texts in memory.
 */
#include "kesp_report/tables.h"

#include "kesp_report/context.h"
#include "record/day_series.h"
#include "station/antecedent.h"
#include "text/csv.h"
#include "text/diagnostic.h"
#include "text_reports/period_reports.h"
#include "text_reports/summary_report.h"

namespace kesp {

namespace {

// The rows ended so far handed on once they fill a part.
void handOn(CsvTable& t, TextFiles& files) {
    // Called after a row has ended, so a part never splits a row. Clearing has to follow the
    // write, or the same rows would go out again with the next part.
    if (t.size() < TEXT_PART) return;
    files.write(t.content());
    t.clear();
}

void peaks(const ReproducedRun& run, TextFiles& files) {
    const RunState& s = *run.state;
    CsvTable t({"peak", "peak_date", "TP_day", "TS_day", "TE_day", "TA_day", "TBC_day", "QP_cfs", "QA_cfs", "QB_cfs",
                "QC_cfs", "C_cfs_sqrt_day", "DELQ_cfs", "RECH_in", "year", "month", "TS_date", "TE_date"});
    // A part is handed on by the first row that brings it to TEXT_PART, so the text can pass that
    // size by up to one row; the 1024 is room for it.
    t.reserve(TEXT_PART + 1024);
    // A row's 6 integers, 3 dates and 9 reals, each with its comma, and its line end.
    constexpr std::size_t kRoom = 6 * CSV_INTEGER_ROOM + 3 * ISO_DATE_ROOM + 9 * CSV_REAL_ROOM + 18 + 2;
    KeptReal tbc, qc;  // a peak's TBC and QC, the TA and QA of the next
    // The dates of the peaks' days and of their stretches' first and last days,
    // each column in the order of the peaks.
    DayDates peakDates(s.series), startDates(s.series), endDates(s.series);
    CsvCount number(1);  // of the peak
    // The text of the count is stepped in the loop heading, so that it stays equal to p. Peaks are
    // numbered from 1, as their rows are.
    for (std::int32_t p = 1; p <= s.peaks.peakCount; ++p, number.step()) {
        const PeakRow& r = s.peaks.rows[p];
        const auto tp = static_cast<std::int32_t>(r.TP);
        // The room asked for has to cover the longest row, so a column added here must be counted
        // in kRoom too.
        CsvRow row = t.row(kRoom);
        auto date = [&](DayDate d) { row.date(d.yearSlot + YEAR_SLOT_OFFSET, d.month, d.day); };
        const DayDate peakDate = peakDates.of(tp);
        row.integer(number);
        date(peakDate);
        // TA is written before TBC, and QA before QC, because each pair shares one kept value: the
        // first meets what the previous peak left there, the second leaves its own for the next
        // peak.
        row.integer(tp).integer(r.TS).integer(r.TE).real(r.TA, tbc).real(r.TBC, tbc).real(r.QP);
        row.real(r.QA, qc).real(r.QB).real(r.QC, qc).real(r.C).real(r.DELQ).real(r.RECH);
        row.integer(peakDate.yearSlot + YEAR_SLOT_OFFSET).integer(peakDate.month);
        date(startDates.of(r.TS));
        date(endDates.of(r.TE));
        row.end();
        handOn(t, files);
    }
    // The rows since the last part handed on. For a run without peaks no row has been added by
    // then.
    files.write(t.content());
}

// Walks the calendar from 1 January of the first year to 31 December of the last and fits the
// series into it, so that days outside the series still get a row. The series must not begin
// before that 1 January: its first position would never be met, and no later one either.
void days(const ReproducedRun& run, const RunContext& context, TextFiles& files) {
    const RunState& s = *run.state;
    const RunSettings& settings = run.settings();
    CsvTable t({"date", "day", "flow_cfs", "recession_day", "baseflow_cfs"});
    t.reserve(TEXT_PART + 1024);
    // A row's fields, each with its comma, and its line end: a row a day, made at once.
    constexpr std::size_t kRoom = ISO_DATE_ROOM + CSV_INTEGER_ROOM + 2 * CSV_REAL_ROOM + CSV_YES_NO_ROOM + 5 + 2;
    std::int32_t position = 1;  // the next day of the series
    CsvCount dayText(1);        // its text
    for (std::int32_t year = settings.startYear; year <= settings.endYear; ++year) {
        for (int month = 1; month <= 12; ++month) {
            const int monthDays = daysInMonth(year, month);
            const std::int32_t monthStart = dayNumber(year, month, 1);
            const MonthDates dates(year, month);
            for (int day = 1; day <= monthDays; ++day) {
                CsvRow row = t.row(kRoom);
                row.date(dates, day);
                // Position p of the series is the calendar day firstDay + p - 1: with firstDay
                // 100, position 3 is met at day 102. The test against count comes to false after
                // the last position, so flow and flag are not read beyond it.
                const bool inSeries =
                    position <= s.series.count && s.series.firstDay + position - 1 == monthStart + day - 1;
                if (inSeries) {
                    row.integer(dayText).real(s.series.flow[position]).yesNo(s.series.flag[position] == '*');
                    row.real(context.baseflowAt(position));
                    // Advanced only on a match and after the last use of the position in the row,
                    // together with its text, which must show the same number.
                    ++position;
                    dayText.step();
                } else {
                    row.empty().empty().empty().empty();  // a day without data
                }
                row.end();
                handOn(t, files);
            }
        }
    }
    files.write(t.content());
}

void months(const ReproducedRun& run, TextFiles& files) {
    CsvTable t({"year", "jan_in", "feb_in", "mar_in", "apr_in", "may_in", "jun_in", "jul_in", "aug_in", "sep_in",
                "oct_in", "nov_in", "dec_in", "year_total_in"});
    for (std::int32_t year = run.settings().startYear; year <= run.settings().endYear; ++year) {
        const YearTotals totals = yearTotals(run.state->monthly, year);
        t.integer(year);
        // A month without a full record carries INCOMPLETE_MONTH_VALUE in place of a depth; it is
        // a mark and must not reach the table as a number.
        for (float month : totals.months) t.realUnless(month, INCOMPLETE_MONTH_VALUE);
        t.realUnless(totals.yearTotal, INCOMPLETE_MONTH_VALUE).endRow();
    }
    files.write(t.content());
}

// A depth of a stretch of days (runoff or base flow), and the ratio of recharge to
// runoff: empty where incomplete.
void depth(CsvTable& t, const FlowDepths& d, double FlowDepths::*which) {
    // The member pointer chooses runoff or base flow, so one function serves both groups of
    // columns. Either branch adds exactly one field.
    if (d.complete) {
        t.real(static_cast<float>(d.*which));
    } else {
        t.empty();
    }
}

void ratio(CsvTable& t, float rechargeIn, const FlowDepths& d) {
    double r = 0.0;
    // The result tells whether there is a ratio at all; r is used only when there is.
    if (rechargeToRunoff(rechargeIn, d, r)) {
        t.real(static_cast<float>(r));
    } else {
        t.empty();
    }
}

void quarters(const ReproducedRun& run, const RunContext& context, TextFiles& files) {
    // clang-format off
    CsvTable t({"year", "jan_mar_in", "apr_jun_in", "jul_sep_in", "oct_dec_in", "year_total_in",
                "jan_mar_runoff_in", "apr_jun_runoff_in", "jul_sep_runoff_in", "oct_dec_runoff_in", "year_runoff_in",
                "jan_mar_baseflow_in", "apr_jun_baseflow_in", "jul_sep_baseflow_in", "oct_dec_baseflow_in",
                "year_baseflow_in", "jan_mar_recharge_to_runoff", "apr_jun_recharge_to_runoff",
                "jul_sep_recharge_to_runoff", "oct_dec_recharge_to_runoff", "year_recharge_to_runoff"});
    // clang-format on
    const std::int32_t startYear = run.settings().startYear;
    for (std::int32_t year = startYear; year <= run.settings().endYear; ++year) {
        const YearTotals totals = yearTotals(run.state->monthly, year);
        const RunContext::Year& flows = context.year(startYear, year);
        t.integer(year);
        for (float quarter : totals.quarters) t.realUnless(quarter, INCOMPLETE_MONTH_VALUE);
        t.realUnless(totals.yearTotal, INCOMPLETE_MONTH_VALUE);
        // The order of the two members is that of the headings: four quarters and the year of
        // runoff, then the same five of base flow.
        for (double FlowDepths::*which : {&FlowDepths::runoffIn, &FlowDepths::baseflowIn}) {
            for (const FlowDepths& q : flows.quarters) depth(t, q, which);
            depth(t, flows.total, which);
        }
        // Recharge and flows are paired by index, so both arrays must hold the quarters in the
        // same order, January to March first.
        for (int q = 0; q < 4; ++q) ratio(t, totals.quarters[q], flows.quarters[q]);
        ratio(t, totals.yearTotal, flows.total);
        t.endRow();
    }
    files.write(t.content());
}

void waterYears(const ReproducedRun& run, const RunContext& context, TextFiles& files) {
    CsvTable t(
        {"water_year", "start_date", "end_date", "recharge_in", "runoff_in", "baseflow_in", "recharge_to_runoff"});
    const RunSettings& settings = run.settings();
    const WaterYears years = waterYearsOf(settings.startYear, settings.endYear);
    for (std::int32_t year = years.first; year <= years.last; ++year) {
        const float recharge = waterYearTotal(run.state->monthly, year);
        const FlowDepths& flows = context.waterYear(settings.startYear, year);
        // A water year is named after the year in which it ends: 2001 runs from 1 October 2000 to
        // 30 September 2001.
        t.integer(year).date(year - 1, 10, 1).date(year, 9, 30).realUnless(recharge, INCOMPLETE_MONTH_VALUE);
        depth(t, flows, &FlowDepths::runoffIn);
        depth(t, flows, &FlowDepths::baseflowIn);
        ratio(t, recharge, flows);
        t.endRow();
    }
    files.write(t.content());
}

// Makes a single row of 25 fields, written in several statements; their order must stay that of
// the headings.
void summary(const ReproducedRun& run, const RunContext& context, TextFiles& files) {
    const RunSettings& settings = run.settings();
    const PeakTable& peaks = run.state->peaks;
    // clang-format off
    CsvTable t({"station", "drainage_area_sq_mi", "first_year", "last_year", "recession_index_days_per_log_cycle",
                "critical_time_days", "antecedent_requirement_days", "peaks", "mean_recharge_in_per_year",
                "record_complete", "station_number", "station_name", "bfi_max", "baseflow_recession_constant_per_day",
                "baseflow_index", "mean_runoff_in_per_year", "mean_baseflow_in_per_year", "recharge_to_runoff",
                "negative_recharge_peaks", "negative_recharge_in", "years_recharge_over_runoff", "same_flow_runs",
                "same_flow_days", "provisional_days", "estimated_days"});
    // clang-format on
    t.text(trimmedBlanks(settings.stationName)).real(settings.drainageArea).integer(settings.startYear);
    t.integer(settings.endYear)
        .real(settings.recessionIndex)
        .real(static_cast<float>(criticalTime(settings.recessionIndex)));
    t.integer(settings.antecedentRequirement).integer(peaks.peakCount);
    const float meanRecharge = meanYearlyRecharge(peaks.totalRecharge, settings.startYear, settings.endYear);
    // kespsum.txt gives no results for an incomplete record, nor do the means here.
    auto meanOrEmpty = [&](double value) {
        if (run.complete()) {
            t.real(static_cast<float>(value));
        } else {
            t.empty();
        }
    };
    meanOrEmpty(meanRecharge);
    t.yesNo(run.complete());
    t.text(context.station.number).text(context.station.name);
    t.real(static_cast<float>(context.filter.bfiMax)).real(static_cast<float>(context.filter.a));
    t.real(static_cast<float>(context.baseflowIndex));
    meanOrEmpty(context.meanRunoffIn);
    meanOrEmpty(context.meanBaseflowIn);
    // The test for runoff above zero keeps a record of zero flows from dividing by zero. A mean
    // recharge of 6 and a mean runoff of 15 give 0.4.
    if (run.complete() && context.meanRunoffIn > 0.0) {
        t.real(static_cast<float>(meanRecharge / context.meanRunoffIn));
    } else {
        t.empty();
    }
    t.integer(context.negativePeaks).real(static_cast<float>(context.negativeRechargeIn));
    // The list holds water years and calendar years alike, so a water year and a calendar year
    // that both qualify count as two.
    t.integer(static_cast<std::int64_t>(context.rechargeOverRunoff.size()));
    std::int64_t sameDays = 0;
    for (const SameFlowRun& r : context.sameFlowRuns) sameDays += r.days();
    t.integer(static_cast<std::int64_t>(context.sameFlowRuns.size())).integer(sameDays);
    t.integer(context.provisionalDays).integer(context.estimatedDays).endRow();
    files.write(t.content());
}

// One row per caution that the record gives, kind by kind, each in time order.
void cautions(const ReproducedRun& run, const RunContext& context, TextFiles& files) {
    const RunState& s = *run.state;
    CsvTable t({"caution", "first_date", "last_date", "days", "water_year", "peak", "recharge_in", "runoff_in",
                "flow_cfs", "qualifier"});
    // The dates of calendar days first to last, and their number of days.
    auto days = [&](std::int32_t first, std::int32_t last) {
        for (std::int32_t day : {first, last}) {
            const DayDate d = dayDateOf(day);
            t.date(d.yearSlot + YEAR_SLOT_OFFSET, d.month, d.day);
        }
        // Both ends belong to the stretch: days 10 to 12 are 3 days, and a single day gives 1.
        t.integer(last - first + 1);
    };
    // The same for positions of the day series, and the water year of the first.
    auto dates = [&](std::int32_t first, std::int32_t last) {
        days(s.series.firstDay + first - 1, s.series.firstDay + last - 1);
        // A stretch that crosses 1 October is entered under the water year it begins in: 28
        // September to 3 October 2001 stands under 2001.
        const DayDate d = s.series.date(first);
        t.integer(waterYearOf(d.yearSlot + YEAR_SLOT_OFFSET, d.month));
    };
    // Two passes over one list put the water years ahead of the calendar years and keep the list's
    // order within each kind.
    for (bool waterYear : {true, false}) {
        for (const RechargeOverRunoff& r : context.rechargeOverRunoff) {
            if (r.waterYear != waterYear) continue;
            t.text(waterYear ? "recharge_exceeds_runoff_water_year" : "recharge_exceeds_runoff_calendar_year");
            if (waterYear) {
                days(dayNumber(r.year - 1, 10, 1), dayNumber(r.year, 9, 30));
                t.integer(r.year);
            } else {
                days(dayNumber(r.year, 1, 1), dayNumber(r.year, 12, 31));
                t.empty();
            }
            t.empty().real(r.rechargeIn).real(static_cast<float>(r.runoffIn)).empty().empty().endRow();
        }
    }
    for (std::int32_t p = 1; p <= s.peaks.peakCount; ++p) {
        const PeakRow& r = s.peaks.rows[p];
        // Zero recharge is no caution, and the negated test also passes over a value that is not a
        // number.
        if (!(r.RECH < 0.0f)) continue;
        const auto tp = static_cast<std::int32_t>(r.TP);
        t.text("negative_recharge");
        dates(tp, tp);
        t.integer(p).real(r.RECH).empty().empty().empty().endRow();
    }
    for (const SameFlowRun& r : context.sameFlowRuns) {
        t.text("same_flow");
        dates(r.first, r.last);
        t.empty().empty().empty().real(r.flow).empty().endRow();
    }
    for (const QualifiedRun& r : context.qualifiedRuns) {
        t.text("provisional_or_estimated");
        dates(r.first, r.last);
        t.empty().empty().empty().empty();
        // Both flags together are tested first, since the test for kProvisional alone is an
        // equality; what remains is written as estimated.
        t.text(r.flags == (kProvisional | kEstimated) ? "P:e" : r.flags == kProvisional ? "P" : "e").endRow();
    }
    files.write(t.content());
}

}  // namespace

void writeCsvTables(const ReproducedRun& run, const RunContext& context, TextFiles& files) {
    // The index picks the file name, so each number below must match the place of its table in
    // KESP_REPORT_FILE_NAMES. The file is open for just the time its table is written.
    const auto table = [&](std::size_t index, auto write) {
        files.open(KESP_REPORT_FILE_NAMES[index]);
        write();
        files.close();
    };
    table(0, [&] { peaks(run, files); });
    table(1, [&] { days(run, context, files); });
    table(2, [&] { months(run, files); });
    table(3, [&] { quarters(run, context, files); });
    table(4, [&] { waterYears(run, context, files); });
    table(5, [&] { summary(run, context, files); });
    table(6, [&] { cautions(run, context, files); });
    // Stops the build when the number of tables changes, as a reminder to add or remove a call
    // above.
    static_assert(KESP_REPORT_TABLES == 7, "every table above");
}

std::vector<NamedText> csvTables(const ReproducedRun& run, const RunContext& context) {
    HeldFiles held;
    writeCsvTables(run, context, held);
    // The texts are a member of a local object, which a plain return would copy; the move hands
    // them over.
    return std::move(held.files);
}

}  // namespace kesp
