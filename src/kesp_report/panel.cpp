#include "kesp_report/panel.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <optional>

#include "analysis/monthly_recharge.h"
#include "text/csv.h"
#include "kesp_report/labels.h"
#include "figures/svg.h"
#include "text_reports/period_reports.h"

namespace kesp {

void FlowRange::flow(float cfs) {
    if (!(cfs > 0.0f)) return;
    const double v = cfs;
    if (lowestFlow_ == 0.0 || v < lowestFlow_) lowestFlow_ = v;
    if (lowest_ == 0.0 || v < lowest_) lowest_ = v;
    highest_ = std::max(highest_, v);
}

void FlowRange::geometry(float cfs) {
    const double v = cfs;
    // More than a decade below the lowest flow (or no flow yet): clipped, not held.
    if (!(v > 0.0) || lowestFlow_ == 0.0 || v < lowestFlow_ / 10.0) return;
    lowest_ = std::min(lowest_, v);
    highest_ = std::max(highest_, v);
}

double FlowRange::low() const { return stepBelow(lowest_); }

double FlowRange::high() const {
    const double top = stepAbove(highest_);
    return top > low() ? top : stepAbove(low() * 1.5);
}

std::vector<PanelSpan> panelSpans(const ReproducedRun& run) {
    const RunState& s = *run.state;
    const RunSettings& settings = run.settings();
    std::vector<PanelSpan> spans;
    std::int32_t position = 1, peak = 1;
    for (std::int32_t wy = settings.startYear; wy <= settings.endYear + 1; ++wy) {
        PanelSpan span;
        span.waterYear = wy;
        span.firstDay = dayNumber(wy - 1, 10, 1);
        span.lastDay = dayNumber(wy, 9, 30);
        const std::int32_t lastPosition = span.lastDay - s.series.firstDay + 1;
        while (position <= s.series.count && s.series.firstDay + position - 1 < span.firstDay) ++position;
        span.firstPosition = position;
        while (position <= s.series.count && position <= lastPosition) ++position;
        span.lastPosition = position - 1;
        // A peak belongs to the water year of its day.
        span.firstPeak = peak;
        while (peak <= s.peaks.peakCount && static_cast<std::int32_t>(s.peaks.rows[peak].TP) <= lastPosition) ++peak;
        span.lastPeak = peak - 1;
        spans.push_back(span);
    }
    return spans;
}

namespace {

constexpr double kWidth = 700, kHeight = 252;
constexpr double kLeft = 62, kRight = 664, kTop = 40, kBottom = 214;
constexpr double kTickFont = 10, kLabelFont = 11;
// A line of text takes its font's ascent and descent: in DejaVu Sans, the widest of
// the page's fonts, 0.928 and 0.236 of the size.
constexpr double kAscent = 0.928, kLineHeight = 0.928 + 0.236;
constexpr double kTolerance = 0.25;  // pixels a line may pass a day's point by
constexpr Box kLabelArea = {kLeft + 1, kTop + 9, kWidth - 2, kBottom - 1};

const char* const kMonths[] = {"Oct", "Nov", "Dec", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep"};

// A point of the method: where it is drawn, and whether it lies below the floor.
struct Level {
    double y;
    bool clipped;
};

// Where a peak's points of the method lie, and its recharge as shown: worked out
// once for its drawing and its label.
struct PeakPlaces {
    double xa, xc, xp;  // TA, TBC, TP
    Level a, b, c;      // QA, QB, QC
    double yp;          // QP, a day's flow
    std::string recharge;
};

// A panel written straight onto the end of the page.
class Panel {
public:
    Panel(std::string& page, const ReproducedRun& run, const RunContext& context, const PanelSpan& span,
          PanelsShared& shared)
        : s_(page),
          logs_(shared.logs),
          grids_(shared.grids),
          shared_(shared),
          placer_(shared.labels),
          run_(run),
          context_(context),
          span_(span),
          series_(run.state->series),
          x_(Axis::linear(span.firstDay, span.lastDay + 1, kLeft, kRight)) {}

    void draw();

private:
    // The x of a position of the day series (whole or not): the middle of its day.
    double xOf(double position) const { return x_(series_.firstDay + position - 1.0 + 0.5); }
    Level level(double cfs) const {
        if (!(cfs >= y_.low())) return {kBottom, true};
        return {y_(cfs), false};
    }
    // A day's flow, whose logarithm comes again on many days.
    double flowY(float cfs) const {
        if (!(cfs >= y_.low())) return kBottom;
        return y_(cfs, logs_);
    }
    void range();
    void axes(const std::string& title);
    void notes();
    void days();
    void places();
    void event(Appender& out, std::int32_t peak);
    void labels(Appender& out);
    void title(Appender& out, std::int32_t peak) const;

    std::string& s_;
    AxisLogs& logs_;
    LogGrids& grids_;
    PanelsShared& shared_;
    LabelPlacer& placer_;
    const ReproducedRun& run_;
    const RunContext& context_;
    const PanelSpan& span_;
    const DaySeries& series_;
    Axis x_;
    Axis y_ = Axis::logarithmic(1, 10, kBottom, kTop);
    std::vector<PeakPlaces> places_;  // of the span's peaks, the first first
};

void Panel::range() {
    FlowRange range;
    for (std::int32_t p = span_.firstPosition; p <= span_.lastPosition; ++p) range.flow(series_.flow[p]);
    for (std::int32_t p = span_.firstPosition; p <= span_.lastPosition; ++p) range.geometry(context_.baseflowAt(p));
    for (std::int32_t k = span_.firstPeak; k <= span_.lastPeak; ++k) {
        const PeakRow& r = run_.state->peaks.rows[k];
        for (float v : {r.QA, r.QB, r.QC}) range.geometry(v);
    }
    y_ = Axis::logarithmic(range.low(), range.high(), kBottom, kTop);
}

void Panel::axes(const std::string& title) {
    s_ += svgText(8, 15, title, "font-size=\"12\" font-weight=\"bold\"");
    s_ += grids_(y_);
    // The months' ticks and names and the flow axis's title: the same in every water
    // year of as many days (a leap year's February is its one longer month).
    std::string& months = shared_.months[span_.lastDay - span_.firstDay == 365 ? 1 : 0];
    if (months.empty()) {
        Appender out(months);
        for (int m = 0; m < 12; ++m) {
            const int month = (m + 9) % 12 + 1;
            const std::int32_t year = m < 3 ? span_.waterYear - 1 : span_.waterYear;
            const double from = x_(dayNumber(year, month, 1));
            const double to = x_(dayNumber(year, month, daysInMonth(year, month)) + 1);
            out("<path class=\"axis\" d=\"M").px(from)(" ").px(kBottom)("v4\"/>");
            out.text((from + to) / 2, kBottom + 15, kMonths[m], "font-size=\"10\" text-anchor=\"middle\"");
        }
        out("<path class=\"axis\" d=\"M").px(kRight)(" ").px(kBottom)("v4\"/>\n");
        out("<text transform=\"translate(16 ")
            .px((kTop + kBottom) / 2)(")rotate(-90)\" font-size=\"11\" text-anchor=\"middle\">Flow, cfs</text>\n");
    }
    s_ += months;
    Appender out(s_);
    out.text((kLeft + kRight) / 2, kBottom + 32, "Month of water year " + std::to_string(span_.waterYear),
             "font-size=\"11\" text-anchor=\"middle\"");
}

// The record's notes on the days: runs of identical flow (under the flow) and days
// marked provisional or estimated (along the top of the plot).
void Panel::notes() {
    const std::int32_t first = span_.firstPosition, last = span_.lastPosition;
    Appender out(s_);
    bool any = false;
    for (const SameFlowRun& r : context_.sameFlowRuns) {
        if (r.last < first || r.first > last) continue;
        out(any ? "M" : "<path class=\"same\" d=\"M").px(xOf(std::max(r.first, first) - 0.5))(" ").px(y_(r.flow));
        out("H").px(xOf(std::min(r.last, last) + 0.5));
        any = true;
    }
    if (any) out("\"/>\n");
    for (unsigned char flag : {kProvisional, kEstimated}) {
        any = false;
        for (const QualifiedRun& r : context_.qualifiedRuns) {
            if (!(r.flags & flag) || r.last < first || r.first > last) continue;
            if (!any) out("<g class=\"")(flag == kProvisional ? "provisional" : "estimated")("\">");
            const double from = xOf(std::max(r.first, first) - 0.5), to = xOf(std::min(r.last, last) + 0.5);
            out("<rect x=\"").px(from)("\" y=\"").px(kTop + (flag == kProvisional ? 0 : 4))("\" width=\"");
            out.px(std::max(to - from, 0.8))("\" height=\"3.5\"/>");
            any = true;
        }
        if (any) out("</g>\n");
    }
}

// The flow, the base flow and the recession days, each one path. A day's x and its
// flow's y are worked out once for the three.
void Panel::days() {
    const std::int32_t first = span_.firstPosition, last = span_.lastPosition;
    const auto count = static_cast<std::size_t>(last - first + 1);
    // Each written below before it is read: no zeros first.
    const auto places = std::make_unique_for_overwrite<double[]>(2 * count);
    double* const xs = places.get();
    double* const flowY = xs + count;
    for (std::size_t i = 0; i < count; ++i) {
        const auto p = first + static_cast<std::int32_t>(i);
        xs[i] = xOf(p);
        flowY[i] = this->flowY(series_.flow[p]);
    }
    s_ += "<path class=\"flow\" d=\"";
    {
        // Every day: a daily flow seldom lies straight for long.
        PathWriter path(s_);
        path.moveTo(xs[0], flowY[0]);
        path.linesTo(xs + 1, flowY + 1, count - 1);
    }
    s_ += "\"/>\n<path class=\"baseflow\" d=\"";
    {
        PathWriter path(s_);
        Polyline line(path, kTolerance);
        for (std::size_t i = 0; i < count; ++i)
            line.point(xs[i], level(context_.baseflowAt(first + static_cast<std::int32_t>(i))).y);
    }
    // Each run of recession days drawn over the flow, a lone day as a dot.
    s_ += "\"/>\n<path class=\"recession\" d=\"";
    {
        PathWriter path(s_);
        for (std::int32_t p = first; p <= last; ++p) {
            if (series_.flag[p] != '*') continue;
            std::int32_t end = p;
            while (end < last && series_.flag[end + 1] == '*') ++end;
            const auto i = static_cast<std::size_t>(p - first);
            if (end == p) {
                path.dot(xs[i], flowY[i]);
            } else {
                Polyline line(path, kTolerance);
                for (std::size_t q = i; q <= static_cast<std::size_t>(end - first); ++q) line.point(xs[q], flowY[q]);
            }
            p = end;
        }
    }
    s_ += "\"/>\n";
}

// The tooltip of a peak: its date and values.
void Panel::title(Appender& out, std::int32_t peak) const {
    const PeakRow& r = run_.state->peaks.rows[peak];
    const DayDate d = series_.date(static_cast<std::int32_t>(r.TP));
    const PeakPlaces& at = places_[static_cast<std::size_t>(peak - span_.firstPeak)];
    out("Peak ").integer(peak)(", ").date(d.yearSlot + YEAR_SLOT_OFFSET, d.month, d.day)(": QP ").flow(r.QP)(", QA ");
    out.flow(r.QA)(", QB ").flow(r.QB)(", QC ").flow(r.QC)(", DELQ ").flow(r.DELQ)(" cfs; RECH ")(at.recharge)(" in");
}

void Panel::places() {
    places_.reserve(static_cast<std::size_t>(std::max(span_.lastPeak - span_.firstPeak + 1, 0)));
    for (std::int32_t k = span_.firstPeak; k <= span_.lastPeak; ++k) {
        const PeakRow& r = run_.state->peaks.rows[k];
        places_.push_back({xOf(r.TA), xOf(r.TBC), xOf(r.TP), level(r.QA), level(r.QB), level(r.QC), flowY(r.QP),
                           shownInches(r.RECH)});
    }
}

// One peak: the recession before it carried on from TA to TBC (dashed), the rise
// there from QB to QC, and the peak.
void Panel::event(Appender& out, std::int32_t peak) {
    const PeakRow& r = run_.state->peaks.rows[peak];
    const auto& [xa, xc, xp, a, b, c, yp, recharge] = places_[static_cast<std::size_t>(peak - span_.firstPeak)];
    std::string clipped;
    for (const auto& [name, l] : {std::pair{"QA", a}, std::pair{"QB", b}, std::pair{"QC", c}})
        if (l.clipped) (clipped += clipped.empty() ? "" : " ") += name;
    out("<g class=\"event")(r.RECH < 0.0f ? " negative" : "")("\" data-peak=\"").integer(peak)("\"");
    if (!clipped.empty()) out(" data-clipped=\"")(clipped)("\"");
    out("><title>");
    title(out, peak);  // words and numbers of its own, nothing to escape
    if (!clipped.empty()) out("; ")(clipped)(" below the axis, drawn at its floor");
    out("</title>");
    // The critical time and the flows there, where the lines meet: written once.
    const PxText atC(xc), atB(b.y), atQC(c.y);
    // The curve before the peak is straight on the log axis; where one end lies
    // below the floor it is cut where it crosses the floor.
    if (!a.clipped || !b.clipped) {
        double x0 = xa, y0 = a.y, x1 = xc, y1 = b.y;
        if (a.clipped != b.clipped && r.QA > 0.0f && r.QB > 0.0f) {
            const double la = std::log10(r.QA), lb = std::log10(r.QB), lf = std::log10(y_.low());
            const double share = (lf - la) / (lb - la);
            (a.clipped ? x0 : x1) = xa + share * (xc - xa);
            (a.clipped ? y0 : y1) = kBottom;
        }
        out("<path class=\"before\" d=\"M").px(x0)(" ").px(y0)("L");
        if (x1 == xc && y1 == b.y) {
            out.px(atC)(" ").px(atB)("\"/>");
        } else {
            out.px(x1)(" ").px(y1)("\"/>");
        }
    }
    if (!b.clipped || !c.clipped) out("<path class=\"rise\" d=\"M").px(atC)(" ").px(atB)("V").px(atQC)("\"/>");
    if (!c.clipped) out("<path class=\"after\" d=\"M").px(atC)(" ").px(atQC)("h0\"/>");
    // A clipped value: a mark on the floor under it.
    for (const auto& [x, clip] : {std::pair{xa, a.clipped}, std::pair{xc, b.clipped || c.clipped}})
        if (clip) out("<path class=\"clipped\" d=\"M").px(x - 3.5)(" ").px(kBottom - 6)("h7l-3.5 6z\"/>");
    out("<path class=\"peak\" d=\"M").px(xp)(" ").px(yp)("h0\"/>");
    out("</g>\n");
}

// The recharge labels, over everything else, and clear of one another and of the
// points of the method; the largest first, so that where room runs out the small
// ones go (their values stay in the tooltips).
void Panel::labels(Appender& out) {
    const PeakTable& peaks = run_.state->peaks;
    LabelPlacer& placer = placer_;
    placer.reset();
    std::vector<std::int32_t> order;
    for (std::int32_t k = span_.firstPeak; k <= span_.lastPeak; ++k) {
        const PeakPlaces& at = places_[static_cast<std::size_t>(k - span_.firstPeak)];
        for (const auto& [x, y] : {std::pair{at.xp, at.yp}, std::pair{at.xc, at.c.y}}) placer.reserve(pointBox(x, y));
        order.push_back(k);
    }
    std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
        return std::fabs(peaks.rows[a].RECH) > std::fabs(peaks.rows[b].RECH);
    });
    for (std::int32_t k : order) {
        const PeakRow& r = peaks.rows[k];
        const PeakPlaces& at = places_[static_cast<std::size_t>(k - span_.firstPeak)];
        const std::string& text = at.recharge;
        const std::optional<Box> box =
            placer.place(at.xc, at.c.y, textWidth(text, kLabelFont), kLineHeight * kLabelFont);
        if (!box) continue;
        out("<text x=\"")
            .px(box->left)("\" y=\"")
            .px(box->top + kAscent * kLabelFont)("\" class=\"rech")(r.RECH < 0.0f ? " negative" : "")(
                "\" font-size=\"11\">")(text)("</text>");
    }
}

void Panel::draw() {
    const std::int32_t wy = span_.waterYear;
    const std::string title = "Water year " + std::to_string(wy) + " (October " + std::to_string(wy - 1) +
                              " to September " + std::to_string(wy) + ")";
    range();
    const bool hasDays = span_.lastPosition >= span_.firstPosition;
    std::string attributes = "data-water-year=\"" + std::to_string(wy) + "\"";
    if (hasDays) attributes += " data-low=\"" + tickLabel(y_.low()) + "\" data-high=\"" + tickLabel(y_.high()) + "\"";
    s_ += "<div class=\"panel\" id=\"wy-" + std::to_string(wy) + "\">";
    s_ += svgOpen(kWidth, kHeight, title, {}, attributes);
    if (!hasDays) {
        s_ += svgText(8, 15, title, "font-size=\"12\" font-weight=\"bold\"");
        s_ += svgText((kLeft + kRight) / 2, (kTop + kBottom) / 2, "no daily values in this water year",
                      "font-size=\"11\" text-anchor=\"middle\"");
        s_ += "</svg></div>\n";
        return;
    }
    // The water year's totals under the title, where it is whole.
    const RunSettings& settings = run_.settings();
    std::string totals;
    if (waterYearsOf(settings.startYear, settings.endYear).holds(wy)) {
        const FlowDepths& flows = context_.waterYear(settings.startYear, wy);
        const float recharge = waterYearTotal(run_.state->monthly, wy);
        if (recharge != INCOMPLETE_MONTH_VALUE) totals += "recharge " + shownInches(recharge) + " in";
        if (flows.complete)
            totals += std::string(totals.empty() ? "" : ", ") + "runoff " + shownInches(flows.runoffIn) +
                      " in, base flow " + shownInches(flows.baseflowIn) + " in";
    }
    axes(title);
    if (!totals.empty()) s_ += svgText(8, 30, totals, "font-size=\"11\" class=\"totals\"");
    const std::string clip = "clip-" + std::to_string(wy);
    // The plot's clip reaches into the right margin for the critical times after late peaks.
    {
        Appender out(s_);
        out("<defs><clipPath id=\"")(clip)("\"><rect x=\"")
            .px(kLeft)("\" y=\"")
            .px(kTop - 3)("\" width=\"")
            .px(kWidth - 2 - kLeft)("\" height=\"")
            .px(kBottom - kTop + 6)("\"/></clipPath></defs>\n<g clip-path=\"url(#")(clip)(")\">\n");
    }
    notes();
    days();
    places();
    Appender out(s_);
    for (std::int32_t k = span_.firstPeak; k <= span_.lastPeak; ++k) event(out, k);
    labels(out);
    out("</g>\n<path class=\"axis\" d=\"M")
        .px(kLeft)(" ")
        .px(kTop)("V")
        .px(kBottom)("H")
        .px(kRight)("\"/>\n</svg></div>\n");
}

}  // namespace

PanelsShared::PanelsShared() : grids(kLeft, kRight, kTickFont), labels(kLabelArea) {}

void waterYearPanel(std::string& page, const ReproducedRun& run, const RunContext& context, const PanelSpan& span,
                    PanelsShared& shared) {
    Panel(page, run, context, span, shared).draw();
}

std::string legendItem(const std::string& mark, const std::string& what) {
    return "<li><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"28\" height=\"16\" viewBox=\"0 0 28 16\" "
           "aria-hidden=\"true\">" +
           mark + "</svg>" + xmlEscaped(what) + "</li>\n";
}

std::string panelLegend() {
    std::string s = "<ul class=\"legend\" id=\"panel-legend\">\n";
    s += legendItem("<path class=\"flow\" d=\"M2 8h24\"/>", "daily mean flow");
    s += legendItem("<path class=\"baseflow\" d=\"M2 8h24\"/>", "base flow, from the filter");
    s += legendItem("<path class=\"recession\" d=\"M4 6L24 11\"/>", "recession days, over the flow");
    s += legendItem("<path class=\"peak\" d=\"M14 8h0\"/>", "peak (QP)");
    s += legendItem("<path class=\"before\" d=\"M2 3L26 12\"/>",
                    "recession before the peak, carried on from TA, QA to the critical time TBC, QB");
    s += legendItem("<path class=\"rise\" d=\"M14 14V4\"/><path class=\"after\" d=\"M14 4h0\"/>",
                    "rise of the recession curve at TBC, from QB to the curve after the peak (QC)");
    s += "<li><span class=\"rech\">0.12</span> recharge of the peak, inches</li>\n";
    s += "<li><span class=\"rech negative\">\u22120.03</span> negative recharge: the recession after the peak lies "
         "below the one before it, a sign that the requirement of antecedent recession or K does not suit the "
         "event</li>\n";
    s += legendItem(
        "<path class=\"clipped\" d=\"M10.5 5h7l-3.5 6z\"/>",
        "a value more than a decade below the year's lowest flow, drawn at the floor (its value in the tooltip)");
    s += legendItem("<path class=\"same\" d=\"M2 8h24\"/>", "five days or more of identical flow");
    s += legendItem("<g class=\"provisional\"><rect x=\"2\" y=\"3\" width=\"24\" height=\"3.5\"/></g>",
                    "days the record marks provisional (P)");
    s += legendItem("<g class=\"estimated\"><rect x=\"2\" y=\"7\" width=\"24\" height=\"3.5\"/></g>",
                    "days the record marks estimated (e)");
    return s + "</ul>\n";
}

}  // namespace kesp
