#include "kesp_index/segments.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kesp {

namespace {

// The unit of the last decimal a flow needs (0.1 for 1.7, 0.01 for 1.65), at most
// 1: the step to which the record has rounded it.
double writtenPrecision(float flow) {
    double scale = 1.0;
    for (int decimals = 0; decimals < 6; ++decimals, scale *= 10.0)
        if (static_cast<float>(std::round(static_cast<double>(flow) * scale) / scale) == flow) break;
    return 1.0 / scale;
}

// Whether two flows differ by more than the step to which the record rounds them
// (the coarser of their two; a little more, for the float error of the difference).
bool beyondRounding(float high, float low) {
    return static_cast<double>(high) - static_cast<double>(low) >
           1.001 * std::max(writtenPrecision(high), writtenPrecision(low));
}

// Whether `flow` rises above `lowest`, the lowest flow of the segment so far, by
// more than noise and rounding can explain.
bool risesAbove(float flow, float lowest) {
    return static_cast<double>(flow) - static_cast<double>(lowest) > RISE_TOLERANCE * static_cast<double>(lowest) &&
           beyondRounding(flow, lowest);
}

// Running sums of t, t^2, y, t*y and y^2 over the days of a segment (t days from
// its peak, y = log10 Q): the straight line through any stretch of it at once.
class Sums {
public:
    explicit Sums(const std::vector<double>& y) : at_(y.size() + 1) {
        for (std::size_t i = 0; i < y.size(); ++i) {
            const double t = static_cast<double>(i);
            const Row& r = at_[i];
            at_[i + 1] = {r.t + t, r.tt + t * t, r.y + y[i], r.ty + t * y[i], r.yy + y[i] * y[i]};
        }
    }
    // The line through days a to b (at least 3): its slope, the sum of squares of
    // the days about their mean, and the spread of the points about the line
    // (their standard deviation, log cycles).
    struct Line {
        double slope, sxx, spread;
    };
    Line line(std::size_t a, std::size_t b) const {
        const Row& lo = at_[a];
        const Row& hi = at_[b + 1];
        const double n = static_cast<double>(b - a + 1);
        const double st = hi.t - lo.t, stt = hi.tt - lo.tt, sy = hi.y - lo.y, sty = hi.ty - lo.ty, syy = hi.yy - lo.yy;
        const double sxx = stt - st * st / n;
        const double sxy = sty - st * sy / n;
        const double slope = sxy / sxx;
        const double residual = std::max(0.0, syy - sy * sy / n - slope * sxy);
        return {slope, sxx, std::sqrt(residual / (n - 2.0))};
    }

private:
    struct Row {
        double t = 0, tt = 0, y = 0, ty = 0, yy = 0;
    };
    std::vector<Row> at_;
};

// The line through days a to b; the points are taken to scatter about it by at
// least `noiseFloor` (log cycles), so that flows rounded to a few steps do not
// look exact.
LineFit fitLine(const Sums& sums, std::size_t a, std::size_t b, double noiseFloor) {
    const Sums::Line line = sums.line(a, b);
    LineFit fit;
    fit.slope = line.slope;
    fit.slopeError = std::max(line.spread, noiseFloor) / std::sqrt(line.sxx);
    fit.k = line.slope < 0.0 ? -1.0 / line.slope : NAN;
    fit.kError = line.slope < 0.0 ? fit.slopeError / (line.slope * line.slope) : NAN;
    return fit;
}

// Whether the flow still falls faster over the first days from `a` than over the
// days after them to `b`: the rate of fall is still easing, the faster stores are
// not yet drained. Compares EASING_WINDOW days (or half the days left) with the rest.
bool stillEasing(const Sums& sums, std::size_t a, std::size_t b) {
    const std::size_t window = std::min(static_cast<std::size_t>(EASING_WINDOW), (b + 1 - a) / 2);
    if (window < 3) return false;
    // (Faster by more than float rounding: a clean exponential keeps its days.)
    const double rest = sums.line(a + window, b).slope;
    return sums.line(a, a + window - 1).slope < rest - 1e-6 * std::fabs(rest);
}

// How log10 Q bends over days a to b: the quadratic term of the least-squares
// parabola in standard errors, and the change of the slope it gives from the
// first day to the last relative to the mean slope (positive: the fall eases).
struct Bend {
    double errors = 0.0;
    double change = 0.0;
};

Bend bendOf(const std::vector<double>& y, std::size_t a, std::size_t b) {
    const double n = static_cast<double>(b - a + 1);
    const double mid = (static_cast<double>(a) + static_cast<double>(b)) / 2.0;
    // On the centred days u the polynomials 1, u and u^2 - c are orthogonal.
    double suu = 0, sy = 0;
    for (std::size_t i = a; i <= b; ++i) {
        const double u = static_cast<double>(i) - mid;
        suu += u * u;
        sy += y[i];
    }
    const double c = suu / n;
    double spp = 0, suy = 0, spy = 0;
    for (std::size_t i = a; i <= b; ++i) {
        const double u = static_cast<double>(i) - mid;
        spp += (u * u - c) * (u * u - c);
        suy += u * y[i];
        spy += (u * u - c) * y[i];
    }
    const double b1 = suy / suu, b2 = spy / spp, mean = sy / n;
    double residual = 0;
    for (std::size_t i = a; i <= b; ++i) {
        const double u = static_cast<double>(i) - mid;
        const double e = y[i] - mean - b1 * u - b2 * (u * u - c);
        residual += e * e;
    }
    Bend bend;
    const double error = n > 3.0 ? std::sqrt(residual / (n - 3.0) / spp) : 0.0;
    if (error > 0.0) bend.errors = b2 / error;
    if (b1 != 0.0) bend.change = 2.0 * b2 * (n - 1.0) / std::fabs(b1);
    return bend;
}

std::string percent(double share) {
    char text[32];
    const double value = std::min(std::fabs(share) * 100.0, 9999.0);
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 0).ptr;
    return std::string(text, end);
}

// The segment of the recession from `peak` to `end`: its first days dropped, its
// line fitted and its verdict.
Segment judge(const FlowRecord& record, std::int32_t peak, std::int32_t end, const SegmentRules& rules) {
    std::vector<double> y;
    y.reserve(static_cast<std::size_t>(end - peak + 1));
    for (std::int32_t i = peak; i <= end; ++i)
        y.push_back(std::log10(static_cast<double>(record.flow[static_cast<std::size_t>(i)])));
    const Sums sums(y);
    const std::size_t last = y.size() - 1;
    const std::size_t minDays = static_cast<std::size_t>(rules.minDays);
    // The peak and the days the area requires, then every day while the fall eases.
    std::size_t first = static_cast<std::size_t>(rules.antecedentDays);
    while (last + 1 >= first + minDays && stillEasing(sums, first, last)) ++first;

    Segment s;
    s.peak = peak;
    s.start = peak + static_cast<std::int32_t>(first);
    s.end = end;
    s.firstFlow = record.flow[static_cast<std::size_t>(s.start)];
    s.lastFlow = record.flow[static_cast<std::size_t>(s.end)];
    double sum = 0;
    for (std::size_t i = first; i <= last; ++i) sum += y[i];
    s.meanLog10Flow = sum / static_cast<double>(last - first + 1);
    // The rounding of the lowest flow as a scatter in log cycles: a uniform error of one step.
    const double step = writtenPrecision(s.lastFlow);
    const double roundingScatter = step / static_cast<double>(s.lastFlow) / std::log(10.0) / std::sqrt(12.0);
    if (last >= first + 2) {
        s.fitted = true;
        s.fit = fitLine(sums, first, last, roundingScatter);
    }
    auto reject = [&](Verdict verdict, std::string reason) {
        s.verdict = verdict;
        s.reason = std::move(reason);
        return s;
    };
    if (last + 1 < first + minDays)
        return reject(Verdict::TooShort, "the fall kept easing: " + std::to_string(s.days()) +
                                             " days left after the first " + std::to_string(s.dropped()) +
                                             ", fewer than " + std::to_string(rules.minDays));
    if (!s.hasK() || !beyondRounding(s.firstFlow, s.lastFlow))
        return reject(Verdict::NoFall, "no clear fall: the flow falls by no more than the rounding of the record");
    if (s.fit.kError > LARGEST_K_ERROR * s.fit.k)
        return reject(Verdict::NoFall, "no clear fall: the standard error of K is more than " +
                                           percent(LARGEST_K_ERROR) + " per cent of K");
    const Bend bend = bendOf(y, first, last);
    if (std::fabs(bend.errors) > CURVING_ERRORS && std::fabs(bend.change) > CURVING_CHANGE)
        return reject(Verdict::Curving, std::string("still curving: the rate of fall ") +
                                            (bend.change > 0 ? "eases" : "steepens") + " by " + percent(bend.change) +
                                            " per cent over the segment");
    return s;
}

}  // namespace

std::vector<Segment> findSegments(const FlowRecord& record, const SegmentRules& given) {
    // A fit and its error need 3 days; the peak day is always dropped.
    SegmentRules rules = given;
    rules.minDays = std::max(rules.minDays, 3);
    rules.antecedentDays = std::max(rules.antecedentDays, 1);
    std::vector<Segment> segments;
    const std::int32_t n = record.days();
    auto q = [&](std::int32_t i) { return record.flow[static_cast<std::size_t>(i)]; };
    auto usable = [&](std::int32_t i) { return q(i) > 0.0f; };  // false without data (NaN) and for zero flow
    std::int32_t i = 1;
    while (i < n) {
        // A peak: the top of a rise from a day with data.
        if (!usable(i) || !usable(i - 1) || !(q(i) > q(i - 1))) {
            ++i;
            continue;
        }
        std::int32_t peak = i;
        while (peak + 1 < n && usable(peak + 1) && q(peak + 1) > q(peak)) ++peak;
        // The recession: on until a day without data or flow, or a rise beyond the
        // noise; it ends on its lowest day, the days after that belonging to the rise.
        float lowest = q(peak);
        std::int32_t lowestAt = peak;
        std::int32_t j = peak + 1;
        for (; j < n && usable(j) && !risesAbove(q(j), lowest); ++j) {
            if (q(j) <= lowest) {
                lowest = q(j);
                lowestAt = j;
            }
        }
        if (lowestAt - peak + 1 >= rules.antecedentDays + rules.minDays) {
            Segment s = judge(record, peak, lowestAt, rules);
            if (rules.months[static_cast<std::size_t>(record.date(s.start).month)]) segments.push_back(std::move(s));
        }
        i = j;
    }
    return segments;
}

}  // namespace kesp
