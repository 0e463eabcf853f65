/*
 * Carries one flow record from raw days to a finished study, then words the outcome. studyRecord
 * stores its inputs in the study, finds the segments and hands them to the estimate. The text
 * functions only read that study, and the caller picks between them: resultLine when an estimate
 * exists, noEstimateMessage when it does not. The latter draws on monthsText and rejectedByVerdict
 * for its details.
 */
#include "kesp_index/study.h"

#include <cmath>

#include "station/table_edit.h"

namespace kesp {

IndexStudy studyRecord(std::string fileName, FlowRecord record, const SegmentRules& rules,
                       std::optional<float> drainageArea, std::string areaNote) {
    IndexStudy study;
    study.fileName = std::move(fileName);
    study.record = std::move(record);
    study.rules = rules;
    study.drainageArea = drainageArea;
    study.areaNote = std::move(areaNote);
    // The parameters were moved from above, so from here on the record must be read through the
    // study.
    study.segments = findSegments(study.record, study.rules);
    study.estimate = estimateIndex(study.record, study.segments);
    return study;
}

std::string resultLine(const IndexStudy& study) {
    // Dereferencing an empty optional is undefined, so the caller must have checked
    // study.estimate.
    const IndexEstimate& e = *study.estimate;
    return "recession index K = " + fixedText(e.k, 1) + " days per log cycle (interquartile range " +
           fixedText(e.lowerQuartile, 1) + " to " + fixedText(e.upperQuartile, 1) + " from " +
           std::to_string(e.accepted) + " recession segments, " + std::to_string(e.firstYear) + "-" +
           std::to_string(e.lastYear) + ")";
}

std::string monthsText(const SegmentRules& rules) {
    std::string text;
    bool all = true;
    // Slot 0 of the array is not read; months are indexed by their calendar number.
    for (int m = 1; m <= 12; ++m) all = all && rules.months[static_cast<std::size_t>(m)];
    if (all) return "all";
    // The list comes out in calendar order: November, December and January give "1,11,12".
    for (int m = 1; m <= 12; ++m) {
        if (!rules.months[static_cast<std::size_t>(m)]) continue;
        if (!text.empty()) text += ',';
        text += std::to_string(m);
    }
    return text;
}

std::vector<std::int32_t> rejectedByVerdict(const IndexStudy& study) {
    // One slot for each Verdict value, indexed by the enum without a bounds check, so a new
    // verdict needs a larger vector here.
    std::vector<std::int32_t> counts(4, 0);
    for (const Segment& s : study.segments) ++counts[static_cast<std::size_t>(s.verdict)];
    // The accepted slot is cleared rather than removed, which keeps positions 1 to 3 equal to
    // their Verdict values.
    counts[0] = 0;
    return counts;
}

std::string noEstimateMessage(const IndexStudy& study) {
    const SegmentRules& r = study.rules;
    const std::string period = std::to_string(study.record.firstYear) + "-" + std::to_string(study.record.lastYear);
    const std::string months = monthsText(r);
    const std::string where = months == "all" ? std::string() : " beginning in the months " + months;
    std::string text;
    if (study.segments.empty()) {
        text = "no recession of " + std::to_string(r.minDays) + " days" + where + " in " + period + " (" +
               std::to_string(r.minDays) + " days of falling flow after the first " + std::to_string(r.antecedentDays) +
               " from the peak)";
    } else {
        std::int32_t accepted = 0;
        for (const Segment& s : study.segments) accepted += s.accepted() ? 1 : 0;
        const std::vector<std::int32_t> rejected = rejectedByVerdict(study);
        text = "too few recession segments for an estimate in " + period + where + ": " + std::to_string(accepted) +
               " accepted of " + std::to_string(study.segments.size()) + " (at least " +
               std::to_string(MIN_SEGMENTS_FOR_ESTIMATE) + " are needed; rejected: " + std::to_string(rejected[1]) +
               " still easing, " + std::to_string(rejected[2]) + " without a clear fall, " +
               std::to_string(rejected[3]) + " still curving)";
    }
    std::vector<std::string> tries{"a longer period"};
    if (months != "all") tries.push_back("more months (--months)");
    // A minimum of 10 days suggests 7, one of 7 suggests 5, and at 5 or below the hint is dropped.
    if (r.minDays > 5) tries.push_back("fewer days (--min-days " + std::to_string(std::max(5, r.minDays - 3)) + ")");
    text += "; try ";
    // Three entries read "a, b or c" and two read "a or b".
    for (std::size_t i = 0; i < tries.size(); ++i)
        text += (i == 0 ? "" : i + 1 == tries.size() ? " or " : ", ") + tries[i];
    return text;
}

std::optional<std::string> indexField(double k) { return tableValueField(k, 2, 2); }

}  // namespace kesp
