/*
 * Builds the report page of one run: a summary, cautions, a chart of the whole period, a panel for
 * each water year and bar charts by water year and quarter. writeHtmlReport sets the order of the
 * page; its helpers either return finished HTML (summary, cautions) or append to the string it
 * passes along (charts and panels). That string is handed on to the output between sections, so
 * what remains in it must be written before the file is closed. For the chart of the whole period,
 * dayColumns first reduces the daily values to figures per pixel column, from which the flow, base
 * flow and marks are drawn.
 */
#include "kesp_report/html.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "analysis/monthly_recharge.h"
#include "figures/svg.h"
#include "kesp_report/panel.h"
#include "station/antecedent.h"
#include "station/station_file.h"
#include "text/csv.h"
#include "text/diagnostic.h"
#include "text_reports/period_reports.h"
#include "text_reports/summary_report.h"

namespace kesp {

namespace {

// Goes into the style element unescaped, so it must stay free of < and & if the page is also to
// parse as XML. The class names are a contract with the drawing code: a class renamed here and not
// there loses its colour without any error. The target rule outlines the panel reached through a
// link, and printing hides the navigation.
const char* const kStyle = R"(
body { font-family: "DejaVu Sans", Arial, Helvetica, sans-serif; color: #222; max-width: 1440px; margin: 24px auto;
       padding: 0 20px; }
h1 { font-size: 21px; margin: 0 0 4px; }
h2 { font-size: 17px; margin: 30px 0 8px; border-bottom: 1px solid #ccc; padding-bottom: 3px; }
p, li, td, th { font-size: 14px; line-height: 1.45; }
a { color: #1f5fa8; }
nav.contents a { margin-right: 14px; }
nav.years { font-size: 13px; line-height: 1.9; margin: 8px 0 12px; }
nav.years a { display: inline-block; min-width: 3.4em; }
table.summary { border-collapse: collapse; }
table.summary th { text-align: left; font-weight: normal; color: #555; padding: 2px 18px 2px 0; }
table.summary td { padding: 2px 0; }
.caution { color: #8a3b00; }
.panels { display: flex; flex-wrap: wrap; gap: 12px 18px; }
.panel:target svg { outline: 2px solid #e0a000; }
svg { display: block; }
svg.wide { max-width: 100%; height: auto; }
svg text { font-family: "DejaVu Sans", Arial, Helvetica, sans-serif; fill: #333; }
svg text.totals { fill: #555; }
ul.legend { list-style: none; padding: 0; margin: 6px 0 10px; display: flex; flex-wrap: wrap; gap: 2px 20px; }
ul.legend li { display: flex; align-items: center; gap: 6px; font-size: 13px; }
ul.legend svg { flex: none; }
.axis { stroke: #555; stroke-width: 1; fill: none; }
.grid { stroke: #e4e4e4; stroke-width: 1; fill: none; }
.flow { stroke: #1f5fa8; stroke-width: 1; fill: none; }
.baseflow { stroke: #9a5b2e; stroke-width: 1.2; fill: none; }
.recession { stroke: #2e9b45; stroke-width: 2.6; stroke-linecap: round; stroke-linejoin: round; fill: none; }
.rug { stroke: #2e9b45; stroke-width: 1; fill: none; }
.same { stroke: #b8b8b8; stroke-width: 6; stroke-opacity: 0.75; fill: none; }
.provisional { fill: #8e7cc3; }
.estimated { fill: #e69500; }
.peak { stroke: #c62828; stroke-width: 4.8; stroke-linecap: round; fill: none; }
.before { stroke: #e08a00; stroke-width: 1.3; stroke-dasharray: 4 2; fill: none; }
.rise { stroke: #7b1fa2; stroke-width: 1.5; fill: none; }
.after { stroke: #7b1fa2; stroke-width: 4.4; stroke-linecap: round; fill: none; }
.event.negative .rise { stroke: #c62828; }
.clipped { fill: #444; }
svg text.rech { fill: #6a1b9a; paint-order: stroke; stroke: #fff; stroke-width: 3px; stroke-linejoin: round; }
svg text.rech.negative { fill: #c62828; }
span.rech { color: #6a1b9a; font-size: 11px; min-width: 28px; }
span.rech.negative { color: #c62828; }
.bar.runoff { fill: #9cc3e4; }
.bar.baseflow { fill: #c08b5c; }
.bar.recharge { fill: #2f6497; }
.bar.negative { fill: #c0392b; }
.incomplete { stroke: #999; stroke-width: 0.5; }
@media print { body { margin: 0; max-width: none; } .panels { gap: 4px 8px; } nav { display: none; } }
)";

// Takes a day number on the same scale as series.firstDay, not a position in the series. The year
// is stored as a slot, so the offset has to be added back before the date is written.
std::string dateText(std::int32_t day) {
    const DayDate d = dayDateOf(day);
    return isoDate(d.yearSlot + YEAR_SLOT_OFFSET, d.month, d.day);
}

// Builds only the fragment, so a link works where the page holds an element with the id wy-
// followed by the year. The text is escaped here; callers pass it plain, or it would be escaped
// twice.
std::string waterYearLink(std::int32_t waterYear, const std::string& text) {
    return "<a href=\"#wy-" + std::to_string(waterYear) + "\">" + xmlEscaped(text) + "</a>";
}

// Every how many years a time axis of `years` years is labelled.
int yearLabelStep(std::int32_t years) { return years <= 12 ? 1 : years <= 30 ? 2 : years <= 60 ? 5 : 10; }

}  // namespace

// Scales the day within the axis to a column by whole-number division. With 1360 columns over the
// 3653 days of 2001 to 2010, day 2 gives 2720 / 3653 = column 0 and day 3 gives 4080 / 3653 =
// column 1. Days before the axis fall into the first column, days after it into the last. It reads
// the number of columns from low, so low must be sized first, and axisDays must not be zero.
std::size_t DayColumns::columnOf(const DaySeries& series, std::int32_t position) const {
    const std::int64_t day = std::int64_t{series.firstDay} + position - 1 - axisFirst;
    const auto last = static_cast<std::int64_t>(low.size()) - 1;
    return static_cast<std::size_t>(
        std::clamp<std::int64_t>(day * static_cast<std::int64_t>(low.size()) / axisDays, 0, last));
}

// Fills the same fields in one of two ways: day by day, or a whole column at a time. Both must
// place a day exactly where columnOf does, since callers use columnOf afterwards to find the
// column of a position. Where the axis has fewer days than columns, some columns receive no day at
// all.
DayColumns dayColumns(const DaySeries& series, const RunContext& context, std::int32_t axisFirst, std::int64_t axisDays,
                      int columns, bool columnByColumn) {
    DayColumns g;
    g.axisFirst = axisFirst;
    g.axisDays = axisDays;
    const auto n = static_cast<std::size_t>(columns);
    // The infinities let the first real flow replace them. A column without any day keeps low
    // above high, so readers must look at days before using either, and before dividing baseSum.
    g.low.assign(n, INFINITY);
    g.high.assign(n, -INFINITY);
    g.baseSum.assign(n, 0.0);
    g.days.assign(n, 0);
    g.recession.assign(n, 0);
    g.marked.assign(n, 0);
    if (!columnByColumn) {
        // Day by day the column only grows: it steps on where the division would give the next.
        std::size_t column = series.count > 0 ? g.columnOf(series, 1) : 0;
        // Positions count from 1. A column ends where day * columns reaches (column + 1) *
        // axisDays: with 3653 days on 1360 columns, day 2 gives 2720 and stays in column 0, day 3
        // gives 4080 and moves on. The step is a loop, not a single test, because a short period
        // can skip columns: with 365 days, day 1 already belongs to column 3.
        for (std::int32_t p = 1; p <= series.count; ++p) {
            const double f = series.flow[p];
            // Zero stands for no flow found yet, so lowest stays 0 when no flow is above zero.
            // Zero flows are left out because the result sets the foot of a logarithmic axis.
            if (f > 0 && (g.lowest == 0 || f < g.lowest)) g.lowest = f;
            g.highest = std::max(g.highest, f);
            const std::int64_t day = std::int64_t{series.firstDay} + p - 1 - axisFirst;
            while (column + 1 < n && day * columns >= static_cast<std::int64_t>(column + 1) * axisDays) ++column;
            g.low[column] = std::min(g.low[column], series.flow[p]);
            g.high[column] = std::max(g.high[column], series.flow[p]);
            g.baseSum[column] += context.baseflowAt(p);
            ++g.days[column];
            if (series.flag[p] == '*') g.recession[column] = 1;
            if (context.qualifierAt(p) != 0) g.marked[column] = 1;
        }
        return g;
    }
    // Column by column: its last day found by one division, its days then taken
    // in a plain loop, which keeps its reductions in registers.
    const std::int64_t dayOffset = std::int64_t{series.firstDay} - 1 - axisFirst;  // the day of position 0
    const float* const flows = series.flow;
    const float* const baseflow = context.baseflow.data();  // position 1 at [0]
    const unsigned char* const qualifiers = context.qualifier.data();
    // The lowest flow above zero in single precision, which holds each flow exactly:
    // a column's lowest where that is above zero (and finite), else sought among its
    // days; the highest of all from the columns' highest (both pass over days
    // without data).
    float lowest = 0;
    double highest = 0;
    // There is no step in the loop header: the inner loop moves p to the first day of the next
    // column. columnOf places p before the next column's first day, so last is never below p and
    // each pass takes at least one day.
    for (std::int32_t p = 1; p <= series.count;) {
        const std::size_t column = g.columnOf(series, p);
        // The next column begins on the first day with day * columns >= (column + 1) * axisDays.
        std::int32_t last = series.count;
        // The last column has no successor and takes all the days left, including any past the end
        // of the axis, as the clamp in columnOf does.
        if (column + 1 < n) {
            // Adding columns - 1 rounds the division up. With 3653 days on 1360 columns, column 1
            // begins at (3653 + 1359) / 1360 = day 3. For a series that starts with the axis,
            // dayOffset is -1, so the last position of column 0 is 3 + 1 - 1 = 3, which covers
            // days 0 to 2.
            const std::int64_t next = (static_cast<std::int64_t>(column + 1) * axisDays + columns - 1) / columns;
            last = static_cast<std::int32_t>(std::min<std::int64_t>(last, next - dayOffset - 1));
        }
        float lo = INFINITY, hi = -INFINITY;
        // Summed in double although the values are float, so that long columns do not lose digits
        // before the mean is taken.
        double base = 0.0;
        unsigned char qualified = 0;
        const std::int32_t first = p;
        for (; p <= last; ++p) {
            const float flow = flows[p];
            // The running value must stand first: std::min and std::max return their first
            // argument when the comparison is false, so a NaN flow leaves it as it is. With the
            // arguments swapped, a NaN would take its place.
            lo = std::min(lo, flow);
            hi = std::max(hi, flow);
            base += baseflow[p - 1];
            // Or-ing the codes is enough, as only whether any of them is nonzero is asked
            // afterwards.
            qualified |= qualifiers[p - 1];
        }
        // Keeps the smallest flow above zero over all columns, with 0 again standing for none so
        // far.
        const auto lower = [&lowest](float flow) {
            if (flow > 0 && (lowest == 0 || flow < lowest)) lowest = flow;
        };
        if (lo > 0 && lo < INFINITY) {
            lower(lo);
        } else {
            // A column whose lowest flow is zero says nothing about its smallest flow above zero.
            // For flows 0, 3 and 5, lo is 0, and only this second pass finds the 3.
            for (std::int32_t d = first; d <= last; ++d) lower(flows[d]);
        }
        highest = std::max(highest, static_cast<double>(hi));
        g.low[column] = lo;
        g.high[column] = hi;
        g.baseSum[column] = base;
        g.days[column] = last - first + 1;
        // The end of the search range is exclusive, hence last + 1; only a position up to last
        // counts as a recession day in this column.
        g.recession[column] = series.flag.find(first, last + 1, true) <= last;
        g.marked[column] = qualified != 0;
    }
    g.lowest = lowest;
    g.highest = highest;
    return g;
}

namespace {

// The whole period: the flow of each day (its range within a pixel column), the
// base flow, the recession days along the time axis, the record's notes along the
// top, and the peaks; appended to `s`.
void overview(std::string& s, const ReproducedRun& run, const RunContext& context) {
    const DaySeries& series = run.state->series;
    const PeakTable& peaks = run.state->peaks;
    const RunSettings& settings = run.settings();
    // Sizes in SVG units. The plot is 1430 - 70 = 1360 wide, and that width is also the number of
    // columns, so each column is one unit wide; changing left or right changes the gathering too.
    const double width = 1440, height = 318, left = 70, right = 1430, top = 16, bottom = 280;
    const std::int32_t firstDay = dayNumber(settings.startYear, 1, 1);
    const int columns = static_cast<int>(right - left);
    // The axis runs to 1 January after the last year, so 31 December of that year still has its
    // full width.
    const std::int64_t axisDays = dayNumber(settings.endYear + 1, 1, 1) - firstDay;
    DayColumns gathered = dayColumns(series, context, firstDay, axisDays, columns);
    const std::vector<float>&low = gathered.low, &high = gathered.high;
    const std::vector<double>& baseSum = gathered.baseSum;
    const std::vector<int>& days = gathered.days;
    const std::vector<char>&recession = gathered.recession, &marked = gathered.marked;
    // Runs of identical flow come from the context and not from dayColumns, so they are marked in
    // a list of their own, of the same length as the others.
    std::vector<char> same(low.size(), 0);
    const double lowest = gathered.lowest, highest = gathered.highest;
    auto columnOf = [&](std::int32_t p) { return gathered.columnOf(series, p); };
    // The bounds are widened to steps of the scale, so that the lowest and highest flows do not
    // lie outside the plot. The pixel range is given from bottom to top because y grows downwards
    // in SVG.
    const Axis y = Axis::logarithmic(stepBelow(lowest), stepAbove(highest), bottom, top);
    const Axis x = Axis::linear(firstDay, dayNumber(settings.endYear + 1, 1, 1), left, right);
    // Position 1 is firstDay, hence the - 1.0; the 0.5 puts a peak in the middle of its day. The
    // position may be fractional.
    auto xOf = [&](double position) { return x(series.firstDay + position - 1.0 + 0.5); };
    // A flow below the foot of the axis, zero included, is drawn on the foot, since a logarithm
    // would place it outside the plot or have no value. A NaN fails the comparison and ends there
    // as well.
    auto yOf = [&](double cfs) { return cfs >= y.low() ? y(cfs) : bottom; };
    s += svgOpen(width, height, "Daily mean flow of the whole period, base flow, recession days and peaks", "overview",
                 "class=\"wide\"");
    s += logGrid(y, left, right, 10);
    {
        // The block limits the Appender to this stretch, so it is gone before the code below adds
        // to s directly.
        Appender out(s);
        out("<text transform=\"translate(16 ")
            .px((top + bottom) /
                2)(")rotate(-90)\" font-size=\"11\" text-anchor=\"middle\">Daily mean flow, cfs (log scale)</text>\n");
        // The step depends on the number of years: 1 up to 12 years, 2 up to 30, 5 up to 60, then
        // 10. For 1960 to 2000 there are 41 years, so 1960, 1965 and so on to 2000 are labelled.
        const std::int32_t every = yearLabelStep(settings.endYear - settings.startYear + 1);
        // Runs one year past the end to draw the closing tick, which gets no label because that
        // year is not part of the period.
        for (std::int32_t year = settings.startYear; year <= settings.endYear + 1; ++year) {
            const double at = x(dayNumber(year, 1, 1));
            out("<path class=\"axis\" d=\"M").px(at)(" ").px(bottom)("v4\"/>");
            if ((year - settings.startYear) % every == 0 && year <= settings.endYear)
                out.text(at + 2, bottom + 15, std::to_string(year), "font-size=\"10\"");
        }
        out.text((left + right) / 2, bottom + 32, "Year (calendar)", "font-size=\"11\" text-anchor=\"middle\"");
    }
    // Both end columns are included. A run that lies within one column still marks it, since the
    // first and last column are then the same.
    for (const SameFlowRun& r : context.sameFlowRuns)
        for (std::size_t c = columnOf(r.first); c <= columnOf(r.last); ++c) same[c] = 1;
    // Each path written straight onto the text, one after the other.
    const auto path = [&](std::string_view start, auto draw) {
        // start must end inside an open d attribute, as the closing quote and tag are added below.
        // The inner block ends the PathWriter before that, so whatever it still writes on
        // destruction lands inside the attribute.
        s += start;
        {
            PathWriter data(s);
            draw(data);
        }
        s += "\"/>\n";
    };
    // The middle of the column, so that a stroke one unit wide fills it exactly.
    const auto atColumn = [&](std::size_t c) { return left + static_cast<double>(c) + 0.5; };
    path("<path class=\"flow\" d=\"", [&](PathWriter& flow) {
        for (std::size_t c = 0; c < low.size(); ++c) {
            if (days[c] == 0) continue;
            const double y1 = yOf(high[c]), y2 = yOf(low[c]);
            flow.moveTo(atColumn(c), y1);
            // The larger y is the lower flow. A column with a single day, or with equal flows,
            // would give a stroke of no length, so it is drawn at least 0.6 high.
            flow.lineTo(atColumn(c), std::max(y2, y1 + 0.6));
        }
    });
    path("<path class=\"baseflow\" d=\"", [&](PathWriter& base) {
        Polyline baseLine(base, 0.25);
        for (std::size_t c = 0; c < low.size(); ++c) {
            // A column without days ends the line, and the next column with days starts a new
            // piece.
            if (days[c] == 0) {
                baseLine.finish();
                continue;
            }
            // The mean over the days of the column; the test above keeps the divisor from being
            // zero.
            baseLine.point(atColumn(c), yOf(baseSum[c] / days[c]));
        }
    });
    // A rug of short strokes at the columns marked.
    const auto rug = [&](const std::vector<char>& marks, double from, double to) {
        // from and to are captured by value because the returned function outlives the call of
        // rug. marks is held by reference, so the list passed must live until the path is drawn,
        // as the lists of this function do.
        return [&marks, &days, &atColumn, from, to](PathWriter& rugPath) {
            for (std::size_t c = 0; c < marks.size(); ++c) {
                if (days[c] == 0 || !marks[c]) continue;
                rugPath.moveTo(atColumn(c), from);
                rugPath.lineTo(atColumn(c), to);
            }
        };
    };
    // Lets the chart leave out a path that would hold no strokes. It uses the same test as rug, so
    // a mark in a column without days does not count here either.
    const auto any = [&](const std::vector<char>& marks) {
        for (std::size_t c = 0; c < marks.size(); ++c)
            if (days[c] != 0 && marks[c]) return true;
        return false;
    };
    path("<path class=\"rug\" d=\"", rug(recession, bottom - 5, bottom - 1));
    if (any(same)) path("<path class=\"same\" stroke-width=\"1\" d=\"", rug(same, top + 1, top + 5));
    // The style sheet gives the class estimated a fill but no stroke, so the colour has to be set
    // on the path for its strokes to be seen.
    if (any(marked)) path("<path class=\"estimated\" stroke=\"#e69500\" d=\"", rug(marked, top + 6, top + 10));
    path("<path class=\"peak\" stroke-width=\"3.2\" d=\"", [&](PathWriter& dots) {  // each a round dot
        for (std::int32_t p = 1; p <= peaks.peakCount; ++p) dots.dot(xOf(peaks.rows[p].TP), yOf(peaks.rows[p].QP));
    });
    Appender{s}("<path class=\"axis\" d=\"M").px(left)(" ").px(top)("V").px(bottom)("H").px(right)("\"/>\n");
    s += "</svg>\n<ul class=\"legend\">\n";
    s += legendItem("<path class=\"flow\" d=\"M2 8h24\"/>", "daily mean flow (each column of pixels spans its days)");
    s += legendItem("<path class=\"baseflow\" d=\"M2 8h24\"/>", "base flow");
    s += legendItem("<path class=\"rug\" d=\"M8 4v8M14 4v8M20 4v8\"/>", "recession days, along the time axis");
    // A line of no length is visible only through the round caps that the class peak sets.
    s += legendItem("<path class=\"peak\" d=\"M14 8h0\"/>", "peaks");
    s += legendItem("<path class=\"same\" stroke-width=\"1\" d=\"M8 3v5M14 3v5M20 3v5\"/>",
                    "five days or more of identical flow, along the top");
    s += legendItem("<path class=\"estimated\" stroke=\"#e69500\" d=\"M8 8v5M14 8v5M20 8v5\"/>",
                    "days marked provisional or estimated, below them");
    s += "</ul>\n";
}

// Bars of values side by side, one group per year or quarter; a missing value
// (incomplete) is hatched over the whole height, never drawn as zero.
struct BarKind {
    const char* name;
    const char* cssClass;
};
// One group of bars. The order of its values must match the order of the kinds passed to barChart,
// since the two are paired by index.
struct BarGroup {
    std::string label;
    std::string tooltip;
    std::array<std::optional<double>, 3> values{};  // one per kind, at most three; nothing: incomplete
};
// Taken from the array itself, so the checks in the callers follow if its size is changed.
constexpr std::size_t BAR_KINDS_AT_MOST = std::tuple_size_v<decltype(BarGroup::values)>;

// kinds must not hold more entries than a group has values, which the callers check at compile
// time. labelEvery must be above zero, or the loop that writes the labels would never end. id must
// differ between the charts of a page, because it also names the hatch pattern.
void barChart(std::string& s, const std::vector<BarGroup>& groups, std::span<const BarKind> kinds,
              const std::string& title, const std::string& id, int labelEvery) {
    const double width = 1440, height = 262, left = 70, right = 1430, top = 30, bottom = 228;
    // Both bounds start at 0, so the zero line is always within the axis, even where all values
    // are positive or all are missing.
    double low = 0, high = 0;
    for (const BarGroup& g : groups)
        for (const auto& v : g.values)
            if (v) low = std::min(low, *v), high = std::max(high, *v);
    // The first and last tick become the ends of the axis, so they have to enclose low and high.
    const std::vector<double> ticks = ticksWithHeadroom(low, high, 5);
    const Axis y = Axis::linear(ticks.front(), ticks.back(), bottom, top);
    s += svgOpen(width, height, title, id, "class=\"wide\"");
    // Patterns are found by id across the whole page. Building the name from the chart's own id
    // keeps two charts from defining the same one; the legend refers to it as well.
    const std::string hatch = "hatch-" + id;
    // At least one slot is assumed, so that no groups means no division by zero.
    const double slot = (right - left) / static_cast<double>(std::max<std::size_t>(groups.size(), 1));
    // The bars of a group share 80 percent of its slot, with a tenth left free on each side. For
    // 40 water years and three kinds the slot is 34 and a bar about 9.1 wide. The minimum of 0.8
    // keeps bars visible in very long periods.
    const double barWidth = std::max(slot * 0.8 / static_cast<double>(kinds.size()), 0.8);
    {
        Appender out(s);
        out.text(left, 16, title, "font-size=\"13\" font-weight=\"bold\"");
        out("<defs><pattern id=\"")(hatch)(
            "\" width=\"5\" height=\"5\" patternUnits=\"userSpaceOnUse\" "
            "patternTransform=\"rotate(45)\"><rect width=\"5\" height=\"5\" fill=\"#f1f1f1\"/><path d=\"M0 0V5\" "
            "stroke=\"#b0b0b0\" stroke-width=\"1.6\"/></pattern></defs>\n");
        for (double tick : ticks) {
            out("<path class=\"grid\" d=\"M").px(left)(" ").px(y(tick))("H").px(right)("\"/>");
            out.text(left - 5, y(tick) + 3.5, tickLabel(tick), "font-size=\"10\" text-anchor=\"end\"");
        }
        out("<text transform=\"translate(18 ")
            .px((top + bottom) /
                2)(")rotate(-90)\" font-size=\"11\" text-anchor=\"middle\">Inches over the drainage area</text>\n");
        for (std::size_t i = 0; i < groups.size(); ++i) {
            const BarGroup& g = groups[i];
            const double x0 = left + slot * static_cast<double>(i) + slot * 0.1;
            // The title element comes first in the group, so one tooltip serves all its bars.
            out("<g><title>").escaped(g.tooltip)("</title>");
            for (std::size_t k = 0; k < kinds.size(); ++k) {
                const double x = x0 + barWidth * static_cast<double>(k);
                if (!g.values[k]) {
                    out("<rect class=\"incomplete\" fill=\"url(#")(hatch)(")\" x=\"").px(x)("\" y=\"").px(top);
                    out("\" width=\"").px(barWidth)("\" height=\"").px(bottom - top)("\"/>");
                    continue;
                }
                const double v = *g.values[k], y0 = y(0), y1 = y(v);
                out("<rect class=\"bar ")(kinds[k].cssClass)(v < 0 ? " negative" : "")("\" x=\"").px(x)("\" y=\"");
                // A negative value hangs below the zero line, so the upper edge is whichever y is
                // smaller and the height is taken without sign. The minimum of 0.5 leaves a thin
                // line for a value of zero, which sets it apart from a missing one.
                out.px(std::min(y0, y1))("\" width=\"")
                    .px(barWidth)("\" height=\"")
                    .px(std::max(std::fabs(y1 - y0), 0.5));
                out("\"/>");
            }
            out("</g>");
        }
        out("\n");
        // The labels after the bars, drawn over them.
        for (std::size_t i = 0; i < groups.size(); i += static_cast<std::size_t>(labelEvery))
            out.text(left + slot * static_cast<double>(i) + slot * 0.1, bottom + 14, groups[i].label,
                     "font-size=\"10\"");
        // The horizontal axis is drawn at zero, not at the foot of the plot, so that negative bars
        // extend below it.
        out("<path class=\"axis\" d=\"M").px(left)(" ").px(y(0))("H").px(right)("M").px(left)(" ").px(top)("V");
        out.px(bottom)("\"/>\n</svg>\n<ul class=\"legend\">\n");
    }
    for (const BarKind& k : kinds)
        s += legendItem(
            std::string("<rect class=\"bar ") + k.cssClass + "\" x=\"7\" y=\"2\" width=\"14\" height=\"12\"/>", k.name);
    s += legendItem(
        "<rect class=\"incomplete\" fill=\"url(#" + hatch + ")\" x=\"7\" y=\"2\" width=\"14\" height=\"12\"/>",
        "incomplete: not every day has a flow, no total");
    s += "</ul>\n";
}

std::optional<double> given(float value) {
    // The marker is compared exactly, so the value has to come here as stored, before any
    // conversion or arithmetic.
    if (value == INCOMPLETE_MONTH_VALUE) return std::nullopt;
    return value;
}

// Runoff with base flow, and recharge, are judged incomplete separately, so a group can show one
// and hatch the other. The tooltip is built alongside the bars and names whichever is missing.
void waterYearBars(std::string& page, const ReproducedRun& run, const RunContext& context) {
    const RunSettings& settings = run.settings();
    std::vector<BarGroup> groups;
    const WaterYears years = waterYearsOf(settings.startYear, settings.endYear);
    // The difference is negative when the period holds no whole water year, so it is cut at 0
    // before the conversion to an unsigned size, which would otherwise ask for a huge amount of
    // memory.
    groups.reserve(static_cast<std::size_t>(std::max(years.last - years.first + 1, 0)));
    for (std::int32_t year = years.first; year <= years.last; ++year) {
        const FlowDepths& flows = context.waterYear(settings.startYear, year);
        const float recharge = waterYearTotal(run.state->monthly, year);
        BarGroup& g = groups.emplace_back();
        g.label = std::to_string(year);
        std::string& tip = g.tooltip;
        ((tip += "Water year ") += g.label) += ":";
        if (flows.complete) {
            g.values[0] = flows.runoffIn;
            g.values[1] = flows.baseflowIn;
            ((((tip += " runoff ") += shownInches(flows.runoffIn)) += " in, base flow ") +=
             shownInches(flows.baseflowIn)) += " in,";
        } else {
            tip += " runoff incomplete,";
        }
        g.values[2] = given(recharge);
        if (recharge == INCOMPLETE_MONTH_VALUE) {
            tip += " recharge incomplete";
        } else {
            ((tip += " recharge ") += shownInches(recharge)) += " in";
        }
        // Only a placeholder: the ratio is used solely when rechargeToRunoff reports that it has
        // one.
        double ratio = 0;
        if (rechargeToRunoff(recharge, flows, ratio)) ((tip += " (") += shownRatio(ratio)) += " of the runoff)";
    }
    static const BarKind kinds[] = {
        {"streamflow as runoff", "runoff"}, {"base flow", "baseflow"}, {"recharge", "recharge"}};
    static_assert(std::size(kinds) <= BAR_KINDS_AT_MOST);
    barChart(page, groups, kinds,
             "Streamflow, base flow and recharge by water year (October to September, named by its end)",
             "water-year-bars", yearLabelStep(settings.endYear - settings.startYear + 1));
}

// Goes by calendar year, unlike the chart above, so every year of the period gives four groups,
// and a period of a single year still has a chart.
void quarterBars(std::string& page, const ReproducedRun& run, const RunContext& context) {
    const RunSettings& settings = run.settings();
    std::vector<BarGroup> groups;
    groups.reserve(static_cast<std::size_t>(4 * std::max(settings.endYear - settings.startYear + 1, 0)));
    for (std::int32_t year = settings.startYear; year <= settings.endYear; ++year) {
        const YearTotals totals = yearTotals(run.state->monthly, year);
        for (int q = 0; q < 4; ++q) {
            const FlowDepths& flows = context.year(settings.startYear, year).quarters[q];
            BarGroup& g = groups.emplace_back();
            ((g.label = std::to_string(year)) += " Q") += static_cast<char>('1' + q);
            std::string& tip = g.tooltip;
            (tip = g.label) += ": ";
            g.values[0] = given(totals.quarters[q]);
            if (totals.quarters[q] == INCOMPLETE_MONTH_VALUE) {
                tip += "recharge incomplete";
            } else {
                ((tip += "recharge ") += shownInches(totals.quarters[q])) += " in";
            }
            // Runoff appears in the tooltip only; when it is incomplete it is left out, as no bar
            // depends on it.
            if (flows.complete) ((tip += ", runoff ") += shownInches(flows.runoffIn)) += " in";
        }
    }
    static const BarKind kinds[] = {{"recharge", "recharge"}};
    static_assert(std::size(kinds) <= BAR_KINDS_AT_MOST);
    // The label step is four times that of the years, so each label falls on a first quarter. For
    // 41 years the step is 20 groups, giving 1960 Q1, 1965 Q1 and so on.
    barChart(page, groups, kinds, "Recharge by quarter year", "quarter-bars",
             4 * yearLabelStep(settings.endYear - settings.startYear + 1));
}

// Escapes both cells, so callers pass plain text and cannot put markup into the table.
std::string row(const std::string& name, const std::string& value) {
    return "<tr><th>" + xmlEscaped(name) + "</th><td>" + xmlEscaped(value) + "</td></tr>\n";
}

// The station as the record names it, else as station.txt does.
std::string stationShown(const ReproducedRun& run, const RunContext& context) {
    std::string name = context.station.number;
    // The blank is added only after a number, so a record with just a name does not start with
    // one.
    if (!context.station.name.empty()) (name += name.empty() ? "" : " ") += context.station.name;
    return name.empty() ? std::string(trimmedBlanks(run.settings().stationName)) : name;
}

std::string summary(const ReproducedRun& run, const RunContext& context) {
    const RunSettings& settings = run.settings();
    const PeakTable& peaks = run.state->peaks;
    // Calculated in any case, but shown below only for a complete record; the same holds for the
    // mean runoff and base flow.
    const float meanRecharge = meanYearlyRecharge(peaks.totalRecharge, settings.startYear, settings.endYear);
    const std::string notComplete = "not given: the record of the period is not complete";
    std::string s = "<table class=\"summary\">\n";
    if (!context.station.number.empty()) s += row("Station (daily-values file)", stationShown(run, context));
    s += row("Station (station.txt)", std::string(trimmedBlanks(settings.stationName)));
    s += row("Daily-values file", std::string(trimmedBlanks(settings.streamflowFileName)));
    s += row("Drainage area", shortestText(settings.drainageArea) + " square miles");
    s += row("Period", std::to_string(settings.startYear) + " to " + std::to_string(settings.endYear));
    s += row("Days with data",
             std::to_string(run.state->series.count) + " of " + std::to_string(run.state->series.expectedCount));
    s += row("Recession index K", shownDays(settings.recessionIndex) + " days per log cycle");
    // The row label spells the factor out, so a change to the constant stops the build here until
    // the text is changed too. For K of 50 days the critical time is about 10.7 days.
    static_assert(CRITICAL_TIME_FACTOR == 0.2144f, "the factor named below");
    s += row("Critical time (0.2144 × K)", shownDays(criticalTime(settings.recessionIndex)) + " days");
    s += row("Requirement of antecedent recession", std::to_string(settings.antecedentRequirement) + " days");
    s += row("Time limit for the end of recession", std::to_string(settings.recessionTimeLimit) + " days");
    if (run.zeroFlows) s += row("Days of zero flow set to", shortestText(run.zeroFlow) + " cfs");
    s += row("Peaks", std::to_string(peaks.peakCount));
    s += row("Mean recharge per year", run.complete() ? shownInches(meanRecharge) + " inches" : notComplete);
    s += row("Mean streamflow per year, as runoff",
             run.complete() ? shownInches(context.meanRunoffIn) + " inches" : notComplete);
    // Left out, not shown as zero, when there is no runoff to divide by.
    if (run.complete() && context.meanRunoffIn > 0)
        s += row("Recharge over runoff", shownRatio(meanRecharge / context.meanRunoffIn));
    s += row("Mean base flow per year", run.complete() ? shownInches(context.meanBaseflowIn) + " inches" : notComplete);
    s += row("Baseflow index (base flow over streamflow)", shownRatio(context.baseflowIndex));
    // The constant a follows from K: 50 days per log cycle give 10^(-0.02), shown as 0.9550, the
    // share that remains after one day of recession.
    s += row("Base-flow filter", "two-parameter recursive digital filter (Eckhardt 2005), BFImax " +
                                     roundedText(context.filter.bfiMax, 2) +
                                     ", a = 10^(−1/K) = " + roundedText(context.filter.a, 4) + " a day");
    return s + "</table>\n";
}

// The program's cautions, then those that the record gives.
std::string cautions(const ReproducedRun& run, const RunContext& context) {
    const RunSettings& settings = run.settings();
    const DaySeries& series = run.state->series;
    std::string s = "<ul>\n";
    // Takes HTML as it stands, unlike row, because some cautions contain links. Any text from the
    // record must be escaped before it gets here.
    auto item = [&](const std::string& html) { s += "<li class=\"caution\">" + html + "</li>\n"; };
    item(
        "Results peak by peak and month by month are for screening only: they should not be reported or used "
        "quantitatively. Use the quarter-year, yearly and summary results instead.");
    // The caution states the range in words, so the build stops if the constants no longer agree
    // with it.
    static_assert(SMALLEST_RECOMMENDED_AREA == 1.0f && LARGEST_RECOMMENDED_AREA == 500.0f, "the range named below");
    if (drainageAreaRange(settings.drainageArea) != AreaRange::Recommended)
        item(
            "The drainage area lies outside 1 to 500 square miles, the range for which the method is recommended: use "
            "the results with caution.");
    if (settings.timeLimitRaised)
        item(
            "The requirement of antecedent recession exceeds the time limit for the end of recession: the limit was "
            "raised to the requirement, and results may be questionable.");
    if (!run.complete())
        item(
            "The record of the period is not complete: the summary file holds no results for it, and months without a "
            "flow for each of their days are incomplete.");
    if (!context.rechargeOverRunoff.empty()) {
        std::string list;
        for (const RechargeOverRunoff& r : context.rechargeOverRunoff) {
            if (!list.empty()) list += "; ";
            const std::string what =
                r.waterYear ? "water year " + std::to_string(r.year) : "calendar year " + std::to_string(r.year);
            // The link leads to the panel of the water year with that number, also for a calendar
            // year, as waterYearLink makes no other kind of target. A calendar year's last three
            // months lie in the next panel.
            list += waterYearLink(r.year, what) + " (" + shownInches(r.rechargeIn) + " in against " +
                    shownInches(r.runoffIn) + " in)";
        }
        item("Recharge exceeds the streamflow of the year, which the aquifer cannot sustain: " + list +
             ". The recession index or the requirement may not suit the stream, or the record be incomplete.");
    }
    if (context.negativePeaks > 0)
        item(std::to_string(context.negativePeaks) + " of " + std::to_string(run.state->peaks.peakCount) +
             " peaks have negative recharge, " + shownInches(context.negativeRechargeIn) +
             " in all: the recession after such a peak lies below the one before it, a sign that the requirement of "
             "antecedent recession or K does not suit the event.");
    if (!context.sameFlowRuns.empty()) {
        // Counts the days of all runs, before the list is cut down to the longest, and in 64 bits.
        std::int64_t days = 0;
        for (const SameFlowRun& r : context.sameFlowRuns) days += r.days();
        // Sorting works on a copy, so the order of the runs in the context stays as it is. The
        // sort is stable, so runs of equal length remain in their former order.
        std::vector<SameFlowRun> longest = context.sameFlowRuns;
        std::stable_sort(longest.begin(), longest.end(),
                         [](const SameFlowRun& a, const SameFlowRun& b) { return a.days() > b.days(); });
        // Keeps ten runs at most; min prevents resize from adding empty runs when there are fewer.
        longest.resize(std::min<std::size_t>(longest.size(), 10));
        std::string list;
        for (const SameFlowRun& r : longest) {
            const DayDate d = series.date(r.first);
            if (!list.empty()) list += "; ";
            // The link goes to the water year in which the run begins: one from 28 September to 5
            // October 1999 leads to 1999, not 2000. Positions count from 1, hence the - 1 when
            // they are turned into day numbers.
            list += waterYearLink(
                        waterYearOf(d.yearSlot + YEAR_SLOT_OFFSET, d.month),
                        dateText(series.firstDay + r.first - 1) + " to " + dateText(series.firstDay + r.last - 1)) +
                    " (" + std::to_string(r.days()) + " days at " + shownFlow(r.flow) + " cfs)";
        }
        item(std::to_string(context.sameFlowRuns.size()) + " runs of " + std::to_string(SAME_FLOW_RUN_DAYS) +
             " days or more of identical flow, " + std::to_string(days) +
             " days in all: often estimated or filled values (a month's mean repeated day by day), on which recessions "
             "and peaks mean little. The longest: " +
             list + ". Every run is in kesp-cautions.csv.");
    }
    if (context.provisionalDays + context.estimatedDays > 0) {
        std::string years;
        for (std::int32_t wy : context.qualifiedWaterYears)
            (years += years.empty() ? "" : ", ") += waterYearLink(wy, std::to_string(wy));
        item(std::to_string(context.provisionalDays) + " days of the period are marked provisional (P) and " +
             std::to_string(context.estimatedDays) + " estimated (e) in the record, in water years " + years +
             ": their flows may be revised, or were not measured.");
    }
    return s + "</ul>\n";
}

}  // namespace

// Writes the page to files under one name, from open to close. The sections are made in the order
// in which they appear, because text already handed on can no longer be changed.
void writeHtmlReport(const ReproducedRun& run, const RunContext& context, TextFiles& files) {
    const RunSettings& settings = run.settings();
    const std::string station = stationShown(run, context);
    const std::string period = std::to_string(settings.startYear) + "-" + std::to_string(settings.endYear);
    // Made a part at a time: a part and the largest piece added to it.
    files.open(KESP_REPORT_PAGE_NAME);
    // Holds what has not been handed on yet, not the whole page. The reserve gives room for a part
    // and a further piece, so that the string seldom has to grow.
    std::string page;
    page.reserve(2 * TEXT_PART);
    page +=
        "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
        "<meta charset=\"utf-8\"/>\n<meta name=\"viewport\" content=\"width=device-width\"/>\n<title>" +
        xmlEscaped("Ground-water recharge, " + station + ", " + period) + "</title>\n<style>" + kStyle +
        "</style>\n</head>\n<body>\n";
    page += "<h1>" + xmlEscaped("Ground-water recharge by recession-curve displacement: " + station + ", " + period) +
            "</h1>\n";
    page += "<p>Made by kesp-report from the run's own files: kesppek.txt, station.txt and " +
            xmlEscaped(std::string(trimmedBlanks(settings.streamflowFileName))) +
            ". Flows in cubic feet per second (cfs), recharge, runoff and base flow in inches over the drainage area. "
            "The tables (kesp-*.csv) keep every digit; the page rounds.</p>\n";
    // Each href must match the id of a heading further down; a heading renamed there breaks its
    // link without any error.
    page +=
        "<nav class=\"contents\"><a href=\"#summary\">Summary</a><a href=\"#cautions\">Cautions</a>"
        "<a href=\"#whole-period\">The whole period</a><a href=\"#water-years\">Water year by water year</a>"
        "<a href=\"#recharge\">By water year and quarter</a></nav>\n";
    (page += "<h2 id=\"summary\">Summary</h2>\n") += summary(run, context);
    (page += "<h2 id=\"cautions\">Cautions</h2>\n") += cautions(run, context);
    page += "<h2 id=\"whole-period\">The whole period</h2>\n";
    overview(page, run, context);
    handOn(page, files);
    page +=
        "<h2 id=\"water-years\">Water year by water year</h2>\n<p>Each peak (red) with the recession before it "
        "carried on to the critical time (dashed orange, from TA, QA to TBC, QB), the rise of the recession curve "
        "there (purple, to QC) and the recharge of the peak in inches where there is room for it; a pointer on a "
        "peak shows its date and values. The vertical axis of each panel holds the year's flows and the values of "
        "the method; a value more than a decade below the year's lowest flow is drawn at the floor and marked.</p>\n" +
        panelLegend();
    // The row of links and the panels are made from the same list, so they cover the same water
    // years in the same order.
    const std::vector<PanelSpan> spans = panelSpans(run);
    page += "<nav class=\"years\" aria-label=\"Water years\">";
    for (const PanelSpan& span : spans) page += waterYearLink(span.waterYear, std::to_string(span.waterYear)) + " ";
    page += "</nav>\n<div class=\"panels\">\n";
    handOn(page, files);
    // Must live across the whole loop: made anew for each panel, it would lose what earlier panels
    // left in it.
    PanelsShared shared;  // what every panel takes again: logarithms, grids, month axes, the labels' memory
    for (const PanelSpan& span : spans) {
        waterYearPanel(page, run, context, span, shared);
        handOn(page, files);
    }
    page += "</div>\n";
    page += "<h2 id=\"recharge\">Streamflow, base flow and recharge by water year, recharge by quarter year</h2>\n";
    const WaterYears waterYears = waterYearsOf(settings.startYear, settings.endYear);
    // Each chart made on the page after what it holds is handed on, within the room it has.
    handOnAll(page, files);
    // A period within one calendar year has no October to September in full, so first lies after
    // last, and a sentence takes the place of an empty chart.
    if (waterYears.first <= waterYears.last) {
        waterYearBars(page, run, context);
    } else {
        page += "<p>A period of one calendar year holds no whole water year.</p>\n";
    }
    handOnAll(page, files);
    quarterBars(page, run, context);
    page += "</body>\n</html>\n";
    // Sends what is left since the last handing on, the quarter chart and the closing tags among
    // it; without this the page would end too early.
    files.write(page);
    files.close();
}

// Gives the page as one string by running the same writer on files held in memory, so both ways
// yield the same text.
std::string htmlReport(const ReproducedRun& run, const RunContext& context) {
    HeldFiles held;
    writeHtmlReport(run, context, held);
    // Relies on writeHtmlReport having opened a file, as back() needs one. The content is moved
    // out, not copied, since held ends with this function.
    return std::move(held.files.back().content);
}

}  // namespace kesp
