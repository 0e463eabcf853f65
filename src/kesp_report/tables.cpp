#include "kesp_report/tables.h"

#include "text/csv.h"
#include "text_reports/period_reports.h"
#include "text_reports/summary_report.h"
#include "station/antecedent.h"
#include "text/diagnostic.h"

namespace kesp {

namespace {

std::string peaks(const ReproducedRun& run) {
    const RunState& s = *run.state;
    CsvTable t({"peak", "peak_date", "TP_day", "TS_day", "TE_day", "TA_day", "TBC_day", "QP_cfs", "QA_cfs", "QB_cfs",
                "QC_cfs", "C_cfs_sqrt_day", "DELQ_cfs", "RECH_in", "year", "month", "TS_date", "TE_date"});
    auto date = [&](std::int32_t day) {
        const DayDate d = s.series.date(day);
        return isoDate(d.yearSlot + YEAR_SLOT_OFFSET, d.month, d.day);
    };
    for (std::int32_t p = 1; p <= s.peaks.peakCount; ++p) {
        const PeakRow& r = s.peaks.rows[p];
        const auto tp = static_cast<std::int32_t>(r.TP);
        t.integer(p).text(date(tp)).integer(tp).integer(r.TS).integer(r.TE).real(r.TA).real(r.TBC).real(r.QP);
        t.real(r.QA).real(r.QB).real(r.QC).real(r.C).real(r.DELQ).real(r.RECH);
        const DayDate peakDate = s.series.date(tp);
        t.integer(peakDate.yearSlot + YEAR_SLOT_OFFSET).integer(peakDate.month).text(date(r.TS)).text(date(r.TE));
        t.endRow();
    }
    return t.content();
}

std::string days(const ReproducedRun& run) {
    const RunState& s = *run.state;
    const RunSettings& settings = run.settings();
    CsvTable t({"date", "day", "flow_cfs", "recession_day"});
    std::int32_t position = 1;  // the next day of the series
    for (std::int32_t year = settings.startYear; year <= settings.endYear; ++year) {
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= daysInMonth(year, month); ++day) {
                t.date(year, month, day);
                const bool inSeries = position <= s.series.count &&
                                      s.series.firstDay + position - 1 == dayNumber(year, month, day);
                if (inSeries) {
                    t.integer(position).real(s.series.flow[position]).yesNo(s.series.flag[position] == '*');
                    ++position;
                } else {
                    t.empty().empty().empty();  // a day without data
                }
                t.endRow();
            }
        }
    }
    return t.content();
}

std::string months(const ReproducedRun& run) {
    CsvTable t({"year", "jan_in", "feb_in", "mar_in", "apr_in", "may_in", "jun_in", "jul_in", "aug_in", "sep_in",
                "oct_in", "nov_in", "dec_in", "year_total_in"});
    for (std::int32_t year = run.settings().startYear; year <= run.settings().endYear; ++year) {
        const YearTotals totals = yearTotals(run.state->monthly, year);
        t.integer(year);
        for (float month : totals.months) t.realUnless(month, INCOMPLETE_MONTH_VALUE);
        t.realUnless(totals.yearTotal, INCOMPLETE_MONTH_VALUE).endRow();
    }
    return t.content();
}

std::string quarters(const ReproducedRun& run) {
    CsvTable t({"year", "jan_mar_in", "apr_jun_in", "jul_sep_in", "oct_dec_in", "year_total_in"});
    for (std::int32_t year = run.settings().startYear; year <= run.settings().endYear; ++year) {
        const YearTotals totals = yearTotals(run.state->monthly, year);
        t.integer(year);
        for (float quarter : totals.quarters) t.realUnless(quarter, INCOMPLETE_MONTH_VALUE);
        t.realUnless(totals.yearTotal, INCOMPLETE_MONTH_VALUE).endRow();
    }
    return t.content();
}

std::string waterYears(const ReproducedRun& run) {
    CsvTable t({"water_year", "start_date", "end_date", "recharge_in"});
    const RunSettings& settings = run.settings();
    const WaterYears years = waterYearsOf(settings.startYear, settings.endYear);
    for (std::int32_t year = years.first; year <= years.last; ++year) {
        t.integer(year).date(year - 1, 10, 1).date(year, 9, 30);
        t.realUnless(waterYearTotal(run.state->monthly, year), INCOMPLETE_MONTH_VALUE).endRow();
    }
    return t.content();
}

std::string summary(const ReproducedRun& run) {
    const RunSettings& settings = run.settings();
    const PeakTable& peaks = run.state->peaks;
    CsvTable t({"station", "drainage_area_sq_mi", "first_year", "last_year", "recession_index_days_per_log_cycle",
                "critical_time_days", "antecedent_requirement_days", "peaks", "mean_recharge_in_per_year",
                "record_complete"});
    t.text(trimmedBlanks(settings.stationName)).real(settings.drainageArea).integer(settings.startYear);
    t.integer(settings.endYear).real(settings.recessionIndex).real(static_cast<float>(criticalTime(settings.recessionIndex)));
    t.integer(settings.antecedentRequirement).integer(peaks.peakCount);
    if (run.complete()) {
        t.real(meanYearlyRecharge(peaks.totalRecharge, settings.startYear, settings.endYear));
    } else {
        t.empty();  // kespsum.txt gives no results for an incomplete record
    }
    t.yesNo(run.complete()).endRow();
    return t.content();
}

}  // namespace

std::vector<NamedText> csvTables(const ReproducedRun& run) {
    const auto* names = KESP_REPORT_FILE_NAMES;
    return {{names[0], peaks(run)},  {names[1], days(run)},       {names[2], months(run)},
            {names[3], quarters(run)}, {names[4], waterYears(run)}, {names[5], summary(run)}};
}

}  // namespace kesp
