// A study of the recession index of one daily record: its segments, the estimate,
// and the texts kesp-index gives of it (the result line, the tables, the page).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kesp_index/estimate.h"
#include "kesp_index/flow_record.h"
#include "kesp_index/number_text.h"
#include "kesp_index/segments.h"

namespace kesp {

struct IndexStudy {
    std::string fileName;               // the daily-values file, as the texts name it
    FlowRecord record;                  // the period studied
    SegmentRules rules;                 // as given; antecedentDays from the drainage area where known
    std::optional<float> drainageArea;  // square miles, from station.txt
    std::string areaNote;               // without an area: why, for the texts
    std::vector<Segment> segments;
    std::optional<IndexEstimate> estimate;
};

// Finds the segments of the record and the estimate.
IndexStudy studyRecord(std::string fileName, FlowRecord record, const SegmentRules& rules,
                       std::optional<float> drainageArea, std::string areaNote);

// "recession index K = 45.2 days per log cycle (interquartile range 41.0 to 50.3
// from 37 recession segments, 1995-2022)"; the study must have an estimate.
std::string resultLine(const IndexStudy& study);

// Why the study gives no estimate and what to try; for a study without one.
std::string noEstimateMessage(const IndexStudy& study);

// The months a segment may begin in, as --months takes them ("11,12,1"), or "all".
std::string monthsText(const SegmentRules& rules);

// The recession index as the value field of index.txt: F8.2, "   45.20"; nullopt
// when it does not fit the 8 columns.
std::optional<std::string> indexField(double k);

// The counts of the rejected segments by verdict, in the order of Verdict.
std::vector<std::int32_t> rejectedByVerdict(const IndexStudy& study);

}  // namespace kesp
