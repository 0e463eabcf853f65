/*
 * Builds the whole report of a study as one string of XHTML. indexPage writes the head and the
 * headings and calls summary for the table, then masterCurve, kAgainstFlow, wholeRecord and
 * kHistogram, each of which returns a complete inline SVG. Each figure collects the accepted
 * segments, derives its axes from their values or from the record, and appends shapes in paint
 * order, so later pieces cover earlier ones. The study is only read, and nothing is kept between
 * calls. It must hold an estimate, which is dereferenced without a test, and accepted segments,
 * whose extremes set the axes.
 */
#include "kesp_index/page.h"

#include <algorithm>
#include <cmath>

#include "figures/svg.h"

namespace kesp {

namespace {

// The figures and their legends name the same classes, so a colour changed here changes in both.
// The text goes into the style element unescaped, so it must stay free of "<" and "&" for the page
// to remain well-formed XML.
const char* const kStyle = R"(
body { font-family: "DejaVu Sans", Arial, Helvetica, sans-serif; color: #222; margin: 24px; max-width: 1000px; }
h1 { font-size: 20px; margin: 0 0 4px; }
h2 { font-size: 16px; margin: 28px 0 6px; border-bottom: 1px solid #ccc; padding-bottom: 2px; }
p, li, td, th { font-size: 13px; line-height: 1.4; }
table.summary { border-collapse: collapse; }
table.summary th { text-align: left; font-weight: normal; color: #555; padding: 2px 16px 2px 0; vertical-align: top; }
table.summary td { padding: 2px 0; }
.caution { color: #8a3b00; }
svg { display: block; }
svg text { font-family: "DejaVu Sans", Arial, Helvetica, sans-serif; fill: #333; }
.axis { stroke: #555; stroke-width: 1; fill: none; }
.grid { stroke: #e4e4e4; stroke-width: 1; fill: none; }
.flow { stroke: #1f5fa8; stroke-width: 1; fill: none; }
.segment { stroke: #1f5fa8; stroke-width: 1.2; stroke-opacity: 0.55; fill: none; }
.kept { stroke: #2e9b45; stroke-width: 2.2; fill: none; }
.dropped { stroke: #e08a00; stroke-width: 2.2; fill: none; }
.master { stroke: #c62828; stroke-width: 2.2; fill: none; }
.quartile { stroke: #c62828; stroke-width: 1.2; stroke-dasharray: 5 3; fill: none; }
.band { fill: #c62828; fill-opacity: 0.08; }
.point { fill: #1f5fa8; fill-opacity: 0.75; }
.bar { fill: #4a7fb5; }
.legend text { font-size: 11px; }
)";

// The plot area shared by the four figures: 70 pixels on the left for tick labels and the upright
// title, 14 on the right. Its width, 946 - 70 = 876 pixels, is also the number of columns into
// which wholeRecord sorts the days.
constexpr double kWidth = 960, kLeft = 70, kRight = 946;

// The texts of these figures are 11 pixels high unless they say otherwise.
std::string text(double x, double y, const std::string& content, const char* attributes = "font-size=\"11\"") {
    return svgText(x, y, content, attributes);
}

// `extra` is set directly before the d attribute, so it must end with a space of its own. Nothing
// is escaped here: callers pass only class names, attributes and path data made in this code.
std::string path(const char* cls, const std::string& d, const char* extra = "") {
    return std::string("<path class=\"") + cls + "\" " + extra + "d=\"" + d + "\"/>\n";
}

std::string point(double x, double y) { return px(x) + " " + px(y); }

// The text is moved to its place first and then turned about that point, so it reads upwards and
// the middle anchor centres it on `middle`.
std::string verticalTitle(double x, double middle, const std::string& title) {
    return "<text transform=\"translate(" + px(x) + " " + px(middle) +
           ") rotate(-90)\" font-size=\"11\" text-anchor=\"middle\">" + xmlEscaped(title) + "</text>\n";
}

// The ticks of a logarithmic axis that get a label at least `gap` pixels apart:
// all the 1-2-5 steps, or the powers of ten alone, or every so many of them.
std::vector<double> labelledLogTicks(const Axis& axis, double gap) {
    const std::vector<double> ticks = logTicks(axis.low(), axis.high());
    // Pixels per power of ten. The absolute value is needed because a vertical axis maps its high
    // end to the smaller pixel coordinate.
    const double decade = std::fabs(axis(axis.high()) - axis(axis.low())) / std::log10(axis.high() / axis.low());
    if (decade * std::log10(2.5) >= gap) return ticks;
    // Example: with a gap of 36 and 20 pixels to a decade, ceil(1.8) = 2, so every second power of
    // ten is labelled, 40 pixels apart.
    const int every = std::max(1, static_cast<int>(std::ceil(gap / decade)));
    std::vector<double> labelled;
    for (double tick : ticks) {
        const double power = std::log10(tick);
        const long rounded = std::lround(power);
        // The logarithm of a power of ten may miss the whole number by float error, hence the
        // tolerance. The remainder is taken of the exponent itself, so with `every` = 2 the labels
        // are 0.01, 1, 100 wherever the axis begins; negative exponents work too, as -2 % 2 is 0.
        if (std::fabs(power - static_cast<double>(rounded)) < 1e-9 && rounded % every == 0) labelled.push_back(tick);
    }
    return labelled;
}

// A logarithmic axis on the left with its grid and labels, or along the bottom.
std::string logAxisLeft(const Axis& y, double left, double right, double top, double bottom, const std::string& title) {
    std::string s;
    for (double tick : logTicks(y.low(), y.high())) s += path("grid", "M" + point(left, y(tick)) + "H" + px(right));
    // The grid has a line for each tick, but labels need room: 14 pixels suffice for rows of text,
    // while the bottom axis asks for 36 because its labels stand side by side. The 3.5 pixels
    // lower the baseline so that the digits sit centred on their line.
    for (double tick : labelledLogTicks(y, 14))
        s += text(left - 4, y(tick) + 3.5, tickLabel(tick), "font-size=\"10\" text-anchor=\"end\"");
    return s + verticalTitle(14, (top + bottom) / 2, title);
}

// Kept apart from logAxisBottom because the histogram wants these labels without the vertical grid
// lines.
std::string logLabelsBottom(const Axis& x, double bottom) {
    std::string s;
    for (double tick : labelledLogTicks(x, 36))
        s += text(x(tick), bottom + 14, tickLabel(tick), "font-size=\"10\" text-anchor=\"middle\"");
    return s;
}

std::string logAxisBottom(const Axis& x, double top, double bottom, const std::string& title) {
    std::string s;
    for (double tick : logTicks(x.low(), x.high())) s += path("grid", "M" + point(x(tick), top) + "V" + px(bottom));
    return s + logLabelsBottom(x, bottom) +
           text((kLeft + kRight) / 2, bottom + 32, title, "font-size=\"11\" text-anchor=\"middle\"");
}

// Only the left and bottom sides, in one stroke. The figures append it after their data so that
// the axis lines stay visible on top.
std::string frame(double top, double bottom) {
    return path("axis", "M" + point(kLeft, top) + "V" + px(bottom) + "H" + px(kRight));
}

// All figures stand inline in one document, where url(#id) looks through the whole page, so `id`
// must differ from every other id on it.
std::string clip(const char* id, double top, double bottom) {
    return std::string("<defs><clipPath id=\"") + id + "\"><rect x=\"" + px(kLeft) + "\" y=\"" + px(top) +
           "\" width=\"" + px(kRight - kLeft) + "\" height=\"" + px(bottom - top) + "\"/></clipPath></defs>\n";
}

// `position` counts days from the start of the record, beginning at 0; it is not a day number of
// the calendar. It is not checked against the length of the record.
double flowAt(const FlowRecord& record, std::int32_t position) {
    return static_cast<double>(record.flow[static_cast<std::size_t>(position)]);
}

// The pointers refer to elements of study.segments, so the list is valid only while the study
// lives and that vector is left unchanged.
std::vector<const Segment*> acceptedSegments(const IndexStudy& study) {
    std::vector<const Segment*> list;
    for (const Segment& s : study.segments)
        if (s.accepted()) list.push_back(&s);
    return list;
}

// The lowest and highest flow of the days kept by the segments.
std::pair<double, double> flowRange(const IndexStudy& study, const std::vector<const Segment*>& segments) {
    // The starting values give way to the first day read. Zero will do for the highest because
    // findSegments takes only days with a flow above zero into a segment, which also lets the
    // lowest go onto a log axis. Without segments, infinity and 0 would come back and no axis
    // could be made of them.
    double low = INFINITY, high = 0;
    for (const Segment* s : segments)
        for (std::int32_t i = s->start; i <= s->end; ++i) {
            low = std::min(low, flowAt(study.record, i));
            high = std::max(high, flowAt(study.record, i));
        }
    return {low, high};
}

// 1. The accepted segments shifted in time so that each lies on the line of the
// recommended K, which is drawn through them with the lines of the quartiles.
std::string masterCurve(const IndexStudy& study) {
    const IndexEstimate& e = *study.estimate;
    const std::vector<const Segment*> segments = acceptedSegments(study);
    const double height = 430, top = 16, bottom = 370;
    // A segment's middle day goes to where the line of K has its mean log flow.
    double highestLog = -INFINITY;
    for (const Segment* s : segments) highestLog = std::max(highestLog, s->meanLog10Flow);
    // On the line of K, log10 Q falls by 1/K a day, so a mean lower by d belongs K * d days later.
    // Example: K = 50, highest mean 2.0, a segment of days 100 to 110 with mean 1.6: the shift is
    // 50 * 0.4 - 105 = -85, and its middle day 105 lands on day 20. Dividing by 2.0 keeps the half
    // day of a segment with an even number of days.
    auto shiftOf = [&](const Segment* s) { return e.k * (highestLog - s->meanLog10Flow) - (s->start + s->end) / 2.0; };
    double first = INFINITY, last = -INFINITY;
    // The segment with the highest mean has its middle at day 0, so its first days are negative.
    // Subtracting `first` wherever a shifted day is drawn makes the axis begin at 0.
    for (const Segment* s : segments) {
        first = std::min(first, shiftOf(s) + s->start);
        last = std::max(last, shiftOf(s) + s->end);
    }
    const auto [low, high] = flowRange(study, segments);
    // The pixel bounds are given as bottom, then top, because y grows downwards in SVG: the lowest
    // flow must get the largest coordinate.
    const Axis y = Axis::logarithmic(stepBelow(low), stepAbove(high), bottom, top);
    const Axis x = Axis::linear(0, last - first, kLeft, kRight);
    std::string s = svgOpen(
        kWidth, height, "Master recession curve: the accepted segments lined up on the recommended K", "master-curve");
    s += clip("master-clip", top, bottom);
    s += logAxisLeft(y, kLeft, kRight, top, bottom, "Daily mean flow, cfs (log scale)");
    for (double tick : linearTicks(0, last - first, 10)) {
        s += path("axis", "M" + point(x(tick), bottom) + "v4");
        s += text(x(tick), bottom + 15, tickLabel(tick), "font-size=\"10\" text-anchor=\"middle\"");
    }
    s += text((kLeft + kRight) / 2, bottom + 33,
              "Days along the master recession curve (each segment shifted in time to lie on it)",
              "font-size=\"11\" text-anchor=\"middle\"");
    std::string lines;
    for (const Segment* seg : segments) {
        std::string d;
        for (std::int32_t i = seg->start; i <= seg->end; ++i) {
            d += i == seg->start ? 'M' : 'L';
            d += point(x(shiftOf(seg) + i - first), y(flowAt(study.record, i)));
        }
        // One path for each segment: the stroke is translucent, so separate paths darken where
        // they overlap and show where segments agree. Joined into a single path, the overlaps
        // would be painted only once.
        lines += path("segment", d);
    }
    // The clip holds the lines of K and of the quartiles inside the plot, since they run over the
    // full width and may leave the range of flows. The frame comes after the group so that the
    // clip does not cut its strokes in half.
    s += "<g clip-path=\"url(#master-clip)\">\n" + lines;
    // The line of K through the top, and the quartiles through the segment of the median flow.
    auto lineOf = [&](double k, double atDay, double atLog) {
        // An exponential fall is straight on the log axis, so its two end points are enough.
        // Example: k = 50 through log 1.6 at day 20 gives 1.6 + 20 / 50 = 2.0 at day 0.
        const double from = 0, to = last - first;
        return "M" + point(x(from), y(std::pow(10.0, atLog - (from - atDay) / k))) + "L" +
               point(x(to), y(std::pow(10.0, atLog - (to - atDay) / k)));
    };
    std::vector<double> logs;
    for (const Segment* seg : segments) logs.push_back(seg->meanLog10Flow);
    std::sort(logs.begin(), logs.end());
    const double midLog = quantile(logs, 0.5);
    // The day at which the line of K reaches midLog: the formula of shiftOf for a middle day,
    // moved to the axis that begins at 0. The line of K comes out the same for any point taken on
    // it, but the quartile lines turn about this one, so it sits amid the flows rather than at an
    // end.
    const double midDay = e.k * (highestLog - midLog) - first;
    s += path("quartile", lineOf(e.lowerQuartile, midDay, midLog));
    s += path("quartile", lineOf(e.upperQuartile, midDay, midLog));
    s += path("master", lineOf(e.k, midDay, midLog));
    s += "</g>\n" + frame(top, bottom);
    s += "<g class=\"legend\">" + path("segment", "M" + point(kLeft + 10, height - 12) + "h18") +
         text(kLeft + 34, height - 8, "accepted segments (" + std::to_string(segments.size()) + "), their days kept") +
         path("master", "M" + point(kLeft + 330, height - 12) + "h18") +
         text(kLeft + 354, height - 8, "K = " + fixedText(e.k, 1) + " days per log cycle") +
         path("quartile", "M" + point(kLeft + 580, height - 12) + "h18") +
         text(kLeft + 604, height - 8,
              "quartiles, " + fixedText(e.lowerQuartile, 1) + " and " + fixedText(e.upperQuartile, 1)) +
         "</g>\n";
    return s + "</svg>\n";
}

// 2. K of each accepted segment against its mean flow, with the median and the
// interquartile range.
std::string kAgainstFlow(const IndexStudy& study) {
    const IndexEstimate& e = *study.estimate;
    const std::vector<const Segment*> segments = acceptedSegments(study);
    const double height = 380, top = 16, bottom = 320;
    double lowQ = INFINITY, highQ = 0, lowK = INFINITY, highK = 0;
    for (const Segment* seg : segments) {
        // Ten to the mean of the logarithms is the geometric mean: flows of 10 and 1000 give 100,
        // not 505. The points below must use the same value, or they could fall outside the axis.
        lowQ = std::min(lowQ, std::pow(10.0, seg->meanLog10Flow));
        highQ = std::max(highQ, std::pow(10.0, seg->meanLog10Flow));
        lowK = std::min(lowK, seg->fit.k);
        highK = std::max(highK, seg->fit.k);
    }
    const Axis x = Axis::logarithmic(stepBelow(lowQ), stepAbove(highQ), kLeft, kRight);
    const Axis y = Axis::logarithmic(stepBelow(lowK), stepAbove(highK), bottom, top);
    std::string s =
        svgOpen(kWidth, height, "Recession index K of each accepted segment against its mean flow", "k-flow");
    s += logAxisLeft(y, kLeft, kRight, top, bottom, "K, days per log cycle (log scale)");
    s += logAxisBottom(x, top, bottom, "Mean flow of the segment (mean of log Q), cfs (log scale)");
    // The larger K lies higher and so has the smaller y: the upper quartile gives the top edge,
    // and the difference taken this way round is not negative, as the height of a rect must be.
    // The band and the median come before the points so as not to cover them.
    s += "<rect class=\"band\" x=\"" + px(kLeft) + "\" y=\"" + px(y(e.upperQuartile)) + "\" width=\"" +
         px(kRight - kLeft) + "\" height=\"" + px(y(e.lowerQuartile) - y(e.upperQuartile)) + "\"/>\n";
    s += path("master", "M" + point(kLeft, y(e.k)) + "H" + px(kRight));
    std::string dots;
    for (const Segment* seg : segments)
        dots += "<circle class=\"point\" cx=\"" + px(x(std::pow(10.0, seg->meanLog10Flow))) + "\" cy=\"" +
                px(y(seg->fit.k)) + "\" r=\"3\"/>";
    s += dots + "\n" + frame(top, bottom);
    s += "<g class=\"legend\"><circle class=\"point\" cx=\"" + px(kLeft + 16) + "\" cy=\"" + px(height - 12) +
         "\" r=\"3\"/>" + text(kLeft + 26, height - 8, "a segment") +
         path("master", "M" + point(kLeft + 120, height - 12) + "h18") + text(kLeft + 144, height - 8, "median K") +
         "<rect class=\"band\" x=\"" + px(kLeft + 240) + "\" y=\"" + px(height - 18) +
         "\" width=\"18\" height=\"12\"/>" + text(kLeft + 264, height - 8, "interquartile range") + "</g>\n";
    return s + "</svg>\n";
}

// 3. The whole period: the daily flow (its range within each pixel column), the
// accepted segments' days kept and their first days dropped.
std::string wholeRecord(const IndexStudy& study) {
    const FlowRecord& record = study.record;
    const double height = 340, top = 14, bottom = 280;
    double low = INFINITY, high = 0;
    // Days without data (NaN) and days of zero flow both fail the comparison, so neither reaches
    // the log axis.
    for (float f : record.flow)
        if (f > 0.0f) low = std::min(low, static_cast<double>(f)), high = std::max(high, static_cast<double>(f));
    // A record without any flow above zero still needs a finite axis, so it gets one about 1.
    if (!(high > 0)) low = high = 1;
    const Axis y = Axis::logarithmic(stepBelow(low), stepAbove(high), bottom, top);
    // Day i takes up the stretch from i to i + 1, which is why the segments below are drawn at i +
    // 0.5.
    const Axis x = Axis::linear(0, record.days(), kLeft, kRight);
    std::string s =
        svgOpen(kWidth, height, "Daily mean flow of the period with the accepted recession segments", "record");
    s += logAxisLeft(y, kLeft, kRight, top, bottom, "Daily mean flow, cfs (log scale)");
    const std::int32_t years = record.lastYear - record.firstYear + 1;
    // Keeps the year labels from crowding: up to 12 years each is labelled, 30 years give 15
    // labels and 60 years give 12. The count starts at the first year, so a record of 40 years
    // from 1975 has 1975, 1980, 1985 and so on.
    const std::int32_t every = years <= 12 ? 1 : years <= 30 ? 2 : years <= 60 ? 5 : 10;
    // Runs one year past the last, which gets a tick where the last year ends but no label.
    for (std::int32_t year = record.firstYear; year <= record.lastYear + 1; ++year) {
        const double at = x(dayNumber(year, 1, 1) - record.firstDay);
        s += path("axis", "M" + point(at, bottom) + "v4");
        if ((year - record.firstYear) % every == 0 && year <= record.lastYear)
            s += text(at + 2, bottom + 15, std::to_string(year), "font-size=\"10\"");
    }
    s += text((kLeft + kRight) / 2, bottom + 33, "Year (calendar)", "font-size=\"11\" text-anchor=\"middle\"");
    const int columns = static_cast<int>(kRight - kLeft);
    // A column that no day reaches keeps its low at infinity and its high at 0; the test high >=
    // low below then skips it. This happens in long gaps, and in records with fewer days than
    // columns.
    std::vector<double> lowIn(static_cast<std::size_t>(columns), INFINITY),
        highIn(static_cast<std::size_t>(columns), 0);
    for (std::int32_t i = 0; i < record.days(); ++i) {
        const double f = flowAt(record, i);
        if (!(f > 0)) continue;
        // Example: of 7305 days, day 1000 lies 1000 * 876 / 7305 = 119.9 pixels from the left
        // edge, so it goes into column 119. The clamp keeps rounding at either end from indexing
        // outside the vectors.
        const std::size_t c = static_cast<std::size_t>(std::clamp(static_cast<int>(x(i) - kLeft), 0, columns - 1));
        lowIn[c] = std::min(lowIn[c], f);
        highIn[c] = std::max(highIn[c], f);
    }
    std::string flow;
    for (std::size_t c = 0; c < lowIn.size(); ++c) {
        if (!(highIn[c] >= lowIn[c])) continue;
        const double at = kLeft + static_cast<double>(c) + 0.5;
        // A column with a single flow would give a line of no length, which paints nothing, so
        // each stroke is at least 0.6 pixels long.
        flow += "M" + point(at, y(highIn[c])) + "V" + px(std::max(y(lowIn[c]), y(highIn[c]) + 0.6));
    }
    s += path("flow", flow, "stroke-opacity=\"0.6\" ");
    std::string kept, dropped;
    for (const Segment* seg : acceptedSegments(study)) {
        // Each call opens with its own M, so the segments can share one path without being joined
        // to each other.
        auto line = [&](std::string& d, std::int32_t from, std::int32_t to) {
            for (std::int32_t i = from; i <= to; ++i) {
                d += i == from ? 'M' : 'L';
                d += point(x(i + 0.5), y(flowAt(record, i)));
            }
        };
        // The dropped part runs on to the first day kept, so the two colours meet without a gap;
        // the kept path is painted later and covers the shared point.
        line(dropped, seg->peak, seg->start);
        line(kept, seg->start, seg->end);
    }
    s += path("dropped", dropped) + path("kept", kept) + frame(top, bottom);
    s += "<g class=\"legend\">" + path("flow", "M" + point(kLeft + 10, height - 12) + "h18") +
         text(kLeft + 34, height - 8, "daily mean flow") + path("kept", "M" + point(kLeft + 170, height - 12) + "h18") +
         text(kLeft + 194, height - 8, "days kept by the accepted segments") +
         path("dropped", "M" + point(kLeft + 470, height - 12) + "h18") +
         text(kLeft + 494, height - 8, "their first days, dropped (from the peak)") + "</g>\n";
    return s + "</svg>\n";
}

// 4. A histogram of the K of the accepted segments, in bins of equal width on the
// log axis, with the median and the quartiles.
std::string kHistogram(const IndexStudy& study) {
    const IndexEstimate& e = *study.estimate;
    const std::vector<const Segment*> segments = acceptedSegments(study);
    const double height = 320, top = 16, bottom = 260;
    double lowK = INFINITY, highK = 0;
    for (const Segment* seg : segments) lowK = std::min(lowK, seg->fit.k), highK = std::max(highK, seg->fit.k);
    const Axis x = Axis::logarithmic(stepBelow(lowK), stepAbove(highK), kLeft, kRight);
    // Twice the square root of the count, within 8 and 40: 50 segments give ceil(14.1) = 15 bins,
    // 16 or fewer give 8, and 400 or more give 40.
    const int bins =
        std::clamp(static_cast<int>(std::ceil(2.0 * std::sqrt(static_cast<double>(segments.size())))), 8, 40);
    // Bin edges are even steps of log10 K across the whole axis. Example: an axis from 10 to 1000
    // in 8 bins has a width of 0.25, and K = 50 gives (1.699 - 1) / 0.25 = 2.8, so bin 2, from
    // 31.6 to 56.2. The clamp puts a K on the upper end of the axis into the last bin.
    const double from = std::log10(x.low()), width = (std::log10(x.high()) - from) / bins;
    std::vector<int> counts(static_cast<std::size_t>(bins), 0);
    for (const Segment* seg : segments)
        ++counts[static_cast<std::size_t>(
            std::clamp(static_cast<int>((std::log10(seg->fit.k) - from) / width), 0, bins - 1))];
    // There are at least 8 bins, so the vector is not empty and the iterator may be dereferenced.
    const int most = *std::max_element(counts.begin(), counts.end());
    const std::vector<double> ticks = linearTicks(0, std::max(most, 1), 5);
    // The axis reaches the taller of the highest bar and the last tick, so neither a bar nor a
    // grid line leaves the plot.
    const Axis y = Axis::linear(0, std::max<double>(most, ticks.empty() ? 1 : ticks.back()), bottom, top);
    std::string s =
        svgOpen(kWidth, height, "Histogram of the recession index K of the accepted segments", "k-histogram");
    for (double tick : ticks) {
        s += path("grid", "M" + point(kLeft, y(tick)) + "H" + px(kRight));
        s += text(kLeft - 4, y(tick) + 3.5, tickLabel(tick), "font-size=\"10\" text-anchor=\"end\"");
    }
    s += verticalTitle(14, (top + bottom) / 2, "Segments");
    s += logLabelsBottom(x, bottom);
    s += text((kLeft + kRight) / 2, bottom + 32, "K, days per log cycle (log scale)",
              "font-size=\"11\" text-anchor=\"middle\"");
    std::string bars;
    for (int b = 0; b < bins; ++b) {
        if (counts[static_cast<std::size_t>(b)] == 0) continue;
        // The edges go back from logarithms to K because the axis takes K itself.
        const double x0 = x(std::pow(10.0, from + b * width)), x1 = x(std::pow(10.0, from + (b + 1) * width));
        // Half a pixel is taken off each side to leave a gap of one between neighbours; the lower
        // bound keeps the width positive whatever the bins.
        bars += "<rect class=\"bar\" x=\"" + px(x0 + 0.5) + "\" y=\"" + px(y(counts[static_cast<std::size_t>(b)])) +
                "\" width=\"" + px(std::max(x1 - x0 - 1.0, 0.5)) + "\" height=\"" +
                px(bottom - y(counts[static_cast<std::size_t>(b)])) + "\"/>";
    }
    s += bars + "\n";
    s += path("master", "M" + point(x(e.k), top) + "V" + px(bottom));
    s += path("quartile", "M" + point(x(e.lowerQuartile), top) + "V" + px(bottom) + "M" +
                              point(x(e.upperQuartile), top) + "V" + px(bottom));
    s += frame(top, bottom);
    s += "<g class=\"legend\"><rect class=\"bar\" x=\"" + px(kLeft + 10) + "\" y=\"" + px(height - 18) +
         "\" width=\"12\" height=\"12\"/>" + text(kLeft + 28, height - 8, "segments in the bin") +
         path("master", "M" + point(kLeft + 180, height - 12) + "h18") + text(kLeft + 204, height - 8, "median K") +
         path("quartile", "M" + point(kLeft + 300, height - 12) + "h18") + text(kLeft + 324, height - 8, "quartiles") +
         "</g>\n";
    return s + "</svg>\n";
}

// Both cells are escaped here, so callers pass plain text; text escaped beforehand would show its
// entities on the page.
std::string row(const std::string& name, const std::string& value, const char* cls = nullptr) {
    return "<tr><th>" + xmlEscaped(name) + "</th><td" + (cls ? std::string(" class=\"") + cls + "\"" : std::string()) +
           ">" + xmlEscaped(value) + "</td></tr>\n";
}

std::string summary(const IndexStudy& study) {
    const IndexEstimate& e = *study.estimate;
    const FlowRecord& r = study.record;
    const std::vector<std::int32_t> rejected = rejectedByVerdict(study);
    std::string s = "<table class=\"summary\">\n";
    s += row("Daily-values file", study.fileName);
    s += row("Period", std::to_string(r.firstYear) + " to " + std::to_string(r.lastYear) + ", " +
                           std::to_string(r.daysWithFlow()) + " days with data of " + std::to_string(r.days()));
    s += row("Recession index K", fixedText(e.k, 1) + " days per log cycle, the median of the accepted segments");
    s += row("Interquartile range",
             fixedText(e.lowerQuartile, 1) + " to " + fixedText(e.upperQuartile, 1) + " days per log cycle");
    // Computed from the unrounded K, so the last digit can differ from the product of the K
    // printed above. Example: K = 45.2 gives 9.69, shown as 9.7.
    s += row("Critical time (0.2144 × K)", fixedText(0.2144 * e.k, 1) + " days");
    s += row("Segments accepted", std::to_string(e.accepted) + ", beginning in " + std::to_string(e.firstYear) +
                                      " to " + std::to_string(e.lastYear));
    // The indices are the numeric values of the verdicts, and the words beside them fit only that
    // order: changing the order of the enum would put the counts under the wrong reasons without
    // an error.
    s += row("Segments rejected", std::to_string(e.rejected) + ": " + std::to_string(rejected[1]) + " still easing, " +
                                      std::to_string(rejected[2]) + " without a clear fall, " +
                                      std::to_string(rejected[3]) + " still curving");
    s += row("K at the lowest and highest flows",
             fixedText(e.lowFlowK, 1) + " and " + fixedText(e.highFlowK, 1) +
                 " days per log cycle (medians of the thirds of the segments by mean flow)");
    // With a known area the row names it as the ground for the days dropped; otherwise the study's
    // own note stands in its place.
    const std::string area = study.drainageArea ? "the requirement of antecedent recession for " +
                                                      fixedText(*study.drainageArea, 1) + " square miles, station.txt"
                                                : study.areaNote;
    s += row("First days dropped", "the peak and at least " + std::to_string(study.rules.antecedentDays) +
                                       " days in all (" + area + "), then every day while the first " +
                                       std::to_string(EASING_WINDOW) + " days fall faster than the rest");
    s += row("Days kept at least", std::to_string(study.rules.minDays));
    s += row("Months in which a segment may begin", monthsText(study.rules));
    s += row("Rise that ends a segment",
             "more than " + fixedText(RISE_TOLERANCE * 100.0, 0) +
                 " per cent above its lowest flow so far, and more than the rounding of the flows");
    s += "</table>\n<ul>\n";
    // The full stop is added here, so a finding must come without one.
    for (const std::string& f : e.findings) s += "<li class=\"caution\">" + xmlEscaped(f) + ".</li>\n";
    // The area is optional and is read only after the test that it is there. Exactly 1 and exactly
    // 500 square miles bring no caution.
    if (study.drainageArea && (*study.drainageArea < 1.0f || *study.drainageArea > 500.0f))
        s += "<li class=\"caution\">The drainage area lies outside 1 to 500 square miles, the range for which kesp's "
             "method is recommended: use its results with caution.</li>\n";
    s += "<li>To check: that the segments of the master recession curve run along the line rather than across it; "
         "that K against flow shows no trend (or that the K used is the one of the flows after the peaks); that the "
         "accepted segments come from every part of the period and of the year; that the histogram has one hump. "
         "Flat stretches of repeated flows are the rounding or the rating of the record, not recession.</li>\n";
    return s + "</ul>\n";
}

}  // namespace

std::string indexPage(const IndexStudy& study) {
    const FlowRecord& r = study.record;
    // Kept as plain text and escaped at each of its two uses, since a file name may hold
    // characters such as "&".
    const std::string title = "Recession index K of " + study.fileName + ", " + std::to_string(r.firstYear) + "-" +
                              std::to_string(r.lastYear);
    // The namespace, the closed empty tags and the escaped texts let the page be read as XML as
    // well as HTML; new markup has to keep to this.
    std::string page =
        "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
        "<meta charset=\"utf-8\"/>\n<title>" +
        xmlEscaped(title) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
    page += "<h1>" + xmlEscaped(title) + "</h1>\n";
    page += "<p>Made by kesp-index from the daily values of " + xmlEscaped(study.fileName) +
            ": the days after each peak on which the flow falls freely, fitted as straight lines on the log axis. "
            "K is the number of days the flow takes, in recession, to fall by a factor of 10. Flows in cubic feet per "
            "second.</p>\n";
    page += "<h2 id=\"summary\">Summary</h2>\n" + summary(study);
    page +=
        "<h2 id=\"master\">Master recession curve</h2>\n<p>Each accepted segment (its days kept) shifted in time so "
        "that its middle lies on the line of the recommended K; the dashed lines have the K of the quartiles. "
        "Segments that run steeper or flatter than the lines over their whole length have another K.</p>\n" +
        masterCurve(study);
    page +=
        "<h2 id=\"k-flow\">K against flow</h2>\n<p>K of each accepted segment against its mean flow. A trend shows "
        "that the recession index depends on the flow: the K that matters for recharge is the K of the flows "
        "after the peaks.</p>\n" +
        kAgainstFlow(study);
    // The colours named in this text are those of the classes kept and dropped in kStyle and must
    // be changed together with them.
    page +=
        "<h2 id=\"record\">The whole period</h2>\n<p>The daily flow with the accepted segments: green the days "
        "kept, orange the first days dropped from the peak on.</p>\n" +
        wholeRecord(study);
    page += "<h2 id=\"histogram\">Distribution of K</h2>\n" + kHistogram(study);
    page += "</body>\n</html>\n";
    return page;
}

}  // namespace kesp
