// The master recession curve: the recession index of the record from the K of its
// accepted segments, with their spread, and whether K depends on flow or season.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kesp_index/segments.h"

namespace kesp {

// Fewer accepted segments give no estimate.
inline constexpr int MIN_SEGMENTS_FOR_ESTIMATE = 5;

struct IndexEstimate {
    double k = 0.0;              // the median K of the accepted segments, days per log cycle
    double lowerQuartile = 0.0;  // the interquartile range of their K
    double upperQuartile = 0.0;
    std::int32_t accepted = 0;
    std::int32_t rejected = 0;
    std::int32_t firstYear = 0;  // the years in which the accepted segments begin
    std::int32_t lastYear = 0;
    double lowFlowK = 0.0;  // the median K of the third of the segments at the lowest flows, and at the highest
    double highFlowK = 0.0;
    std::vector<std::string> findings;  // where K clearly depends on flow or season, what it does
};

// The quantile p (0 to 1) of sorted values, interpolated linearly between order
// statistics (the usual definition of spreadsheets and statistics packages).
double quantile(const std::vector<double>& sorted, double p);

// The estimate from the segments; nullopt when fewer than MIN_SEGMENTS_FOR_ESTIMATE
// are accepted.
std::optional<IndexEstimate> estimateIndex(const FlowRecord& record, const std::vector<Segment>& segments);

}  // namespace kesp
