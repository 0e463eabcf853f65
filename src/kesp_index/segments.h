// Recession segments of a daily record: stretches after a peak in which the flow
// falls freely, their first days dropped, each fitted on the log axis and judged.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kesp_index/flow_record.h"

namespace kesp {

// Days a segment keeps, by default, after its first days are dropped: enough for
// the slope of a ten-fold fall in 150 days to stand out of noise of 2 per cent.
inline constexpr std::int32_t DEFAULT_MIN_DAYS = 10;
// A rise above the lowest flow of the segment so far ends it only when it is more
// than this share of that flow (and more than the step to which the record rounds
// the two flows): smaller ones are noise and rounding.
inline constexpr double RISE_TOLERANCE = 0.03;
// The first days of a segment are compared with the rest over this many days (or
// half the days left, when fewer than twice as many are).
inline constexpr std::int32_t EASING_WINDOW = 10;
// A segment's K must be known to within this share (its standard error), and a
// segment whose rate of fall changes by more than CURVING_CHANGE across it, by more
// than CURVING_ERRORS standard errors, is still curving.
inline constexpr double LARGEST_K_ERROR = 0.25;
inline constexpr double CURVING_CHANGE = 0.3;
inline constexpr double CURVING_ERRORS = 3.0;

struct SegmentRules {
    std::int32_t minDays = DEFAULT_MIN_DAYS;  // days a segment must keep after its first ones are dropped
    std::int32_t antecedentDays = 1;          // days from the peak always dropped (at least 1: the peak itself)
    std::array<bool, 13> months{};            // [1..12]: a segment may begin in that month
    SegmentRules() { months.fill(true); }
};

// The straight line through log10 Q against days: its slope (log cycles a day)
// and standard error; K = -1/slope and its standard error, NaN unless it falls.
struct LineFit {
    double slope = 0.0;
    double slopeError = 0.0;
    double k = 0.0;
    double kError = 0.0;
};

// Why a candidate segment gives no K to the estimate; Accepted when it does.
enum class Verdict { Accepted, TooShort, NoFall, Curving };

struct Segment {
    std::int32_t peak = 0;   // position of the peak in the record
    std::int32_t start = 0;  // first day kept
    std::int32_t end = 0;    // last day kept (the lowest flow of the recession)
    float firstFlow = 0.0f, lastFlow = 0.0f;
    double meanLog10Flow = 0.0;  // the mean of log10 Q over the days kept
    bool fitted = false;         // false: fewer than 3 days kept
    LineFit fit;
    Verdict verdict = Verdict::Accepted;
    std::string reason;  // why it is rejected; empty when accepted

    std::int32_t days() const { return end - start + 1; }
    std::int32_t dropped() const { return start - peak; }
    bool accepted() const { return verdict == Verdict::Accepted; }
    bool hasK() const { return fitted && fit.slope < 0.0; }
};

// The candidate segments of the record in date order: every stretch after a peak
// that falls for at least antecedentDays + minDays days and whose first kept day
// lies in one of the months, its first days dropped, fitted and judged.
std::vector<Segment> findSegments(const FlowRecord& record, const SegmentRules& rules);

}  // namespace kesp
