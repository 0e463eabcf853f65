/*
 * Renders a study as two CSV tables. Cells are appended strictly from left to right, so the order
 * of the calls has to follow the header list, and a branch without a value must still add as many
 * empty cells as its counterpart adds values. The helpers at the top supply dates, optional
 * numbers and the joined findings to the two builders.
 */
#include "kesp_index/tables.h"

#include <cmath>

#include "text/csv.h"

namespace kesp {

namespace {

CsvTable& dateOf(CsvTable& table, const FlowRecord& record, std::int32_t position) {
    const CalendarDate d = record.date(position);
    return table.date(d.year, d.month, d.day);
}

// NaN and infinity become an empty cell, which keeps the later columns in place.
CsvTable& realOrEmpty(CsvTable& table, double value) {
    return std::isfinite(value) ? table.real(static_cast<float>(value)) : table.empty();
}

// Without an estimate there are no findings, and the text stays empty.
std::string findingsText(const IndexStudy& study) {
    std::string text;
    if (!study.estimate) return text;
    for (const std::string& f : study.estimate->findings) text += (text.empty() ? "" : "; ") + f;
    return text;
}

}  // namespace

std::string segmentsCsv(const IndexStudy& study) {
    // clang-format off
    CsvTable table{"peak_date", "start_date", "end_date", "days_kept", "days_dropped", "first_flow_cfs", "last_flow_cfs",
                   "mean_flow_cfs", "k_days_per_log_cycle", "k_standard_error_days_per_log_cycle", "accepted", "reason"};
    // clang-format on
    for (const Segment& s : study.segments) {
        // Peak, start and end are positions in the record, turned into dates only here.
        dateOf(table, study.record, s.peak);
        dateOf(table, study.record, s.start);
        dateOf(table, study.record, s.end);
        table.integer(s.days()).integer(s.dropped()).real(s.firstFlow).real(s.lastFlow);
        // Ten to the mean logarithm is the geometric mean: flows of 10 and 1000 have a mean log of
        // 2 and give 100, not 505.
        table.real(static_cast<float>(std::pow(10.0, s.meanLog10Flow)));
        // An unfitted segment still holds the default K of 0, which is finite and would print as a
        // result; passing NAN instead leaves the cell empty.
        realOrEmpty(table, s.hasK() ? s.fit.k : NAN);
        realOrEmpty(table, s.hasK() ? s.fit.kError : NAN);
        table.yesNo(s.accepted()).text(s.reason);
        table.endRow();
    }
    return table.content();
}

std::string summaryCsv(const IndexStudy& study) {
    // clang-format off
    CsvTable table{"file", "first_year", "last_year", "days_with_data", "k_days_per_log_cycle",
                   "k_lower_quartile_days_per_log_cycle", "k_upper_quartile_days_per_log_cycle", "segments_accepted",
                   "segments_rejected", "segments_still_easing", "segments_without_clear_fall", "segments_still_curving",
                   "segments_first_year", "segments_last_year", "min_days", "months", "antecedent_requirement_days",
                   "drainage_area_sq_mi", "rise_tolerance_percent", "easing_window_days", "findings"};
    // clang-format on
    const std::vector<std::int32_t> rejected = rejectedByVerdict(study);
    table.text(study.fileName).integer(study.record.firstYear).integer(study.record.lastYear);
    table.integer(study.record.daysWithFlow());
    if (study.estimate) {
        const IndexEstimate& e = *study.estimate;
        table.real(static_cast<float>(e.k))
            .real(static_cast<float>(e.lowerQuartile))
            .real(static_cast<float>(e.upperQuartile));
        // Here both counts come from the estimate; the other branch has to count the segments
        // itself.
        table.integer(e.accepted).integer(e.rejected);
    } else {
        std::int32_t accepted = 0;
        for (const Segment& s : study.segments) accepted += s.accepted() ? 1 : 0;
        // The three empty cells stand for K and its two quartiles.
        table.empty().empty().empty().integer(accepted).integer(static_cast<std::int64_t>(study.segments.size()) -
                                                                accepted);
    }
    // Slots 1 to 3 are TooShort, NoFall and Curving, the order of the three header columns from
    // segments_still_easing on.
    table.integer(rejected[1]).integer(rejected[2]).integer(rejected[3]);
    if (study.estimate) {
        table.integer(study.estimate->firstYear).integer(study.estimate->lastYear);
    } else {
        // Two empty cells keep min_days and the columns after it aligned.
        table.empty().empty();
    }
    table.integer(study.rules.minDays).text(monthsText(study.rules)).integer(study.rules.antecedentDays);
    if (study.drainageArea) {
        table.real(*study.drainageArea);
    } else {
        table.empty();
    }
    // The tolerance is stored as a share and written in per cent: 0.03 becomes 3.
    table.real(static_cast<float>(RISE_TOLERANCE * 100.0)).integer(EASING_WINDOW).text(findingsText(study));
    table.endRow();
    return table.content();
}

}  // namespace kesp
