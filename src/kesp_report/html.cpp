#include "kesp_report/html.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/monthly_recharge.h"
#include "text/csv.h"
#include "figures/svg.h"
#include "text_reports/period_reports.h"
#include "text_reports/summary_report.h"
#include "station/antecedent.h"
#include "station/station_file.h"
#include "text/diagnostic.h"

namespace kesp {

namespace {

const char* const kStyle = R"(
body { font-family: "DejaVu Sans", Arial, Helvetica, sans-serif; color: #222; margin: 24px; max-width: 1000px; }
h1 { font-size: 20px; margin: 0 0 4px; }
h2 { font-size: 16px; margin: 28px 0 6px; border-bottom: 1px solid #ccc; padding-bottom: 2px; }
p, li, td, th { font-size: 13px; line-height: 1.4; }
table.summary { border-collapse: collapse; }
table.summary th { text-align: left; font-weight: normal; color: #555; padding: 2px 16px 2px 0; }
table.summary td { padding: 2px 0; }
.caution { color: #8a3b00; }
.panels { display: flex; flex-wrap: wrap; gap: 6px 10px; }
svg { display: block; }
svg text { font-family: "DejaVu Sans", Arial, Helvetica, sans-serif; fill: #333; }
.axis { stroke: #555; stroke-width: 1; fill: none; }
.grid { stroke: #e4e4e4; stroke-width: 1; fill: none; }
.flow { stroke: #1f5fa8; stroke-width: 1; fill: none; }
.recession { stroke: #2e9b45; stroke-linecap: round; fill: none; }
.peak { fill: #c62828; }
.before { stroke: #e08a00; stroke-width: 1.2; stroke-dasharray: 3 2; fill: none; }
.rise { stroke: #7b1fa2; stroke-width: 1.4; fill: none; }
.after { fill: #7b1fa2; }
.bar { fill: #4a7fb5; }
.bar.negative { fill: #b55a4a; }
.incomplete { stroke: #999; stroke-width: 0.5; }
.legend text { font-size: 11px; }
@media print { body { margin: 0; } .panels { gap: 2px 6px; } }
)";

// The calendar of the period: days counted from 1 January of its first year.
struct Calendar {
    std::int32_t startYear, endYear;
    std::int32_t days() const { return dayOf(endYear + 1, 1, 1); }
    std::int32_t dayOf(std::int32_t year, int month, int day) const {
        return dayNumber(year, month, day) - dayNumber(startYear, 1, 1);
    }
};

// The day of the period at a position of the day series, fractional positions
// included (the series is one unbroken stretch of days).
struct Positions {
    double firstDay;
    double operator()(double position) const { return firstDay + position - 1.0; }
};

std::string svgOpen(double width, double height, const std::string& label, const char* id = nullptr) {
    std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + px(width) + "\" height=\"" + px(height) +
                    "\" viewBox=\"0 0 " + px(width) + " " + px(height) + "\" role=\"img\" aria-label=\"" +
                    xmlEscaped(label) + "\"";
    if (id != nullptr) s += std::string(" id=\"") + id + "\"";
    return s + ">\n";
}

std::string text(double x, double y, const std::string& content, const char* attributes = "") {
    return "<text x=\"" + px(x) + "\" y=\"" + px(y) + "\" " + attributes + ">" + xmlEscaped(content) + "</text>\n";
}

// A logarithmic flow axis with its grid and labels, left of the plot.
std::string flowAxis(const Axis& y, double left, double right, double fontSize, bool title, double top, double bottom) {
    std::string s;
    for (double tick : logTicks(y.low(), y.high())) {
        const double at = y(tick);
        s += "<path class=\"grid\" d=\"M" + px(left) + " " + px(at) + "H" + px(right) + "\"/>\n";
        s += text(left - 3, at + fontSize * 0.35, tickLabel(tick),
                  fontSize < 10 ? "font-size=\"8\" text-anchor=\"end\"" : "font-size=\"10\" text-anchor=\"end\"");
    }
    if (title) {
        const double middle = (top + bottom) / 2;
        s += "<text transform=\"translate(12 " + px(middle) + ") rotate(-90)\" font-size=\"11\" text-anchor=\"middle\">" +
             xmlEscaped("Daily mean flow, cfs (log scale)") + "</text>\n";
    }
    return s;
}

// Every how many years a time axis of `years` years is labelled.
int yearLabelStep(std::int32_t years) { return years <= 12 ? 1 : years <= 30 ? 2 : years <= 60 ? 5 : 10; }

double flowFloor(float flow, double low) { return flow > 0.0f ? static_cast<double>(flow) : low; }

// a. The whole period: the flow of each day (its range within a pixel column), the
// recession days below it and the peaks.
std::string overview(const ReproducedRun& run, const Calendar& calendar, const Positions& day) {
    const DaySeries& series = run.state->series;
    const PeakTable& peaks = run.state->peaks;
    const double width = 960, height = 320, left = 64, right = 950, top = 14, bottom = 272;
    float lowest = 0, highest = 0;
    for (std::int32_t p = 1; p <= series.count; ++p) {
        const float f = series.flow[p];
        if (f > 0 && (lowest == 0 || f < lowest)) lowest = f;
        highest = std::max(highest, f);
    }
    const Axis y = Axis::logarithmic(stepBelow(lowest), stepAbove(highest), bottom, top);
    const Axis x = Axis::linear(0, calendar.days(), left, right);
    std::string s = svgOpen(width, height, "Daily mean flow of the whole period, recession days and peaks", "overview");
    s += flowAxis(y, left, right, 10, true, top, bottom);
    // Years along the time axis, a label every few.
    const std::int32_t years = calendar.endYear - calendar.startYear + 1;
    const std::int32_t every = yearLabelStep(years);
    for (std::int32_t year = calendar.startYear; year <= calendar.endYear + 1; ++year) {
        const double at = x(calendar.dayOf(year, 1, 1));
        s += "<path class=\"axis\" d=\"M" + px(at) + " " + px(bottom) + "v4\"/>\n";
        if ((year - calendar.startYear) % every == 0 && year <= calendar.endYear)
            s += text(at + 2, bottom + 15, std::to_string(year), "font-size=\"10\"");
    }
    s += text((left + right) / 2, bottom + 34, "Year (calendar)", "font-size=\"11\" text-anchor=\"middle\"");
    // The flow: per pixel column the lowest and highest flow of its days.
    const int columns = static_cast<int>(right - left);
    std::vector<float> low(columns, INFINITY), high(columns, -INFINITY);
    std::vector<char> recession(columns, 0);
    for (std::int32_t p = 1; p <= series.count; ++p) {
        const int c = std::clamp(static_cast<int>(x(day(p)) - left), 0, columns - 1);
        low[c] = std::min(low[c], series.flow[p]);
        high[c] = std::max(high[c], series.flow[p]);
        if (series.flag[p] == '*') recession[c] = 1;
    }
    std::string flow, rug;
    for (int c = 0; c < columns; ++c) {
        if (high[c] < low[c]) continue;
        const double at = left + c + 0.5;
        const double y1 = y(flowFloor(high[c], y.low())), y2 = y(flowFloor(low[c], y.low()));
        flow += "M" + px(at) + " " + px(y1) + "V" + px(std::max(y2, y1 + 0.6));
        if (recession[c]) rug += "M" + px(at) + " " + px(bottom - 5) + "V" + px(bottom - 1);
    }
    s += "<path class=\"flow\" d=\"" + flow + "\"/>\n";
    s += "<path class=\"recession\" stroke-width=\"1\" d=\"" + rug + "\"/>\n";
    std::string marks;
    for (std::int32_t p = 1; p <= peaks.peakCount; ++p) {
        const PeakRow& r = peaks.rows[p];
        marks += "<circle class=\"peak\" cx=\"" + px(x(day(r.TP))) + "\" cy=\"" + px(y(flowFloor(r.QP, y.low()))) +
                 "\" r=\"1.6\"/>";
    }
    s += marks + "\n";
    s += "<path class=\"axis\" d=\"M" + px(left) + " " + px(top) + "V" + px(bottom) + "H" + px(right) + "\"/>\n";
    // The legend.
    s += "<g class=\"legend\">";
    s += "<path class=\"flow\" d=\"M" + px(left + 10) + " " + px(height - 8) + "h16\"/>" +
         text(left + 30, height - 4, "daily mean flow");
    s += "<path class=\"recession\" stroke-width=\"3\" d=\"M" + px(left + 150) + " " + px(height - 8) + "h10\"/>" +
         text(left + 166, height - 4, "recession days (marked along the time axis)");
    s += "<circle class=\"peak\" cx=\"" + px(left + 440) + "\" cy=\"" + px(height - 8) + "\" r=\"3\"/>" +
         text(left + 448, height - 4, "peaks");
    s += "</g>\n</svg>\n";
    return s;
}

// b. One water year: its flows, recession days and, for each peak, the recession
// before it carried to the critical time and the curve after it there.
std::string waterYearPanel(const ReproducedRun& run, const Calendar& calendar, const Positions& day,
                           std::int32_t waterYear, int index) {
    const DaySeries& series = run.state->series;
    const PeakTable& peaks = run.state->peaks;
    const double width = 476, height = 178, left = 46, right = 470, top = 20, bottom = 156;
    const double first = calendar.dayOf(waterYear - 1, 10, 1);
    const double length = calendar.dayOf(waterYear, 10, 1) - first;
    const Axis x = Axis::linear(first, first + length, left, right);
    float lowest = 0, highest = 0;
    for (std::int32_t p = 1; p <= series.count; ++p) {
        const double d = day(p);
        if (d < first || d >= first + length) continue;
        const float f = series.flow[p];
        if (f > 0 && (lowest == 0 || f < lowest)) lowest = f;
        highest = std::max(highest, f);
    }
    const std::string title = "Water year " + std::to_string(waterYear) + " (October " + std::to_string(waterYear - 1) +
                              " to September " + std::to_string(waterYear) + ")";
    std::string s = svgOpen(width, height, title);
    s += text(left, 13, title, "font-size=\"11\" font-weight=\"bold\"");
    if (highest <= 0) {
        s += text((left + right) / 2, (top + bottom) / 2, "no daily values in this water year",
                  "font-size=\"11\" text-anchor=\"middle\"");
        return s + "</svg>\n";
    }
    const Axis y = Axis::logarithmic(stepBelow(lowest), stepAbove(highest), bottom, top);
    const std::string clip = "clip" + std::to_string(index);
    s += "<defs><clipPath id=\"" + clip + "\"><rect x=\"" + px(left) + "\" y=\"" + px(top - 2) + "\" width=\"" +
         px(right - left) + "\" height=\"" + px(bottom - top + 4) + "\"/></clipPath></defs>\n";
    s += flowAxis(y, left, right, 8, false, top, bottom);
    static const char* const kMonths = "ONDJFMAMJJAS";
    for (int m = 0; m < 12; ++m) {
        const int month = (m + 9) % 12 + 1;
        const std::int32_t year = m < 3 ? waterYear - 1 : waterYear;
        const double at = x(calendar.dayOf(year, month, 1));
        s += "<path class=\"axis\" d=\"M" + px(at) + " " + px(bottom) + "v3\"/>" +
             text(at + 2, bottom + 12, std::string(1, kMonths[m]), "font-size=\"9\"");
    }
    std::string flow, dots;
    bool drawing = false;
    for (std::int32_t p = 1; p <= series.count; ++p) {
        const double d = day(p);
        if (d < first || d >= first + length) {
            drawing = false;
            continue;
        }
        const std::string point = px(x(d)) + " " + px(y(flowFloor(series.flow[p], y.low())));
        flow += (drawing ? "L" : "M") + point;
        drawing = true;
        if (series.flag[p] == '*') dots += "M" + point + "h0";
    }
    s += "<g clip-path=\"url(#" + clip + ")\">\n";
    s += "<path class=\"flow\" d=\"" + flow + "\"/>\n";
    s += "<path class=\"recession\" stroke-width=\"2.6\" d=\"" + dots + "\"/>\n";
    for (std::int32_t p = 1; p <= peaks.peakCount; ++p) {
        const PeakRow& r = peaks.rows[p];
        const double peakDay = day(r.TP);
        if (peakDay < first || peakDay >= first + length) continue;
        const double xa = x(day(r.TA)), xc = x(day(r.TBC));
        s += "<path class=\"before\" d=\"M" + px(xa) + " " + px(y(flowFloor(r.QA, y.low()))) + "L" + px(xc) + " " +
             px(y(flowFloor(r.QB, y.low()))) + "\"/>";
        s += "<path class=\"rise\" d=\"M" + px(xc) + " " + px(y(flowFloor(r.QB, y.low()))) + "V" +
             px(y(flowFloor(r.QC, y.low()))) + "\"/>";
        s += "<circle class=\"after\" cx=\"" + px(xc) + "\" cy=\"" + px(y(flowFloor(r.QC, y.low()))) + "\" r=\"2\"/>";
        s += "<circle class=\"peak\" cx=\"" + px(x(peakDay)) + "\" cy=\"" + px(y(flowFloor(r.QP, y.low()))) +
             "\" r=\"2\"/>";
        s += text(xc + 2, y(flowFloor(r.QC, y.low())) - 3, shortestText(std::round(r.RECH * 100.0f) / 100.0f),
                  "font-size=\"7\" fill=\"#7b1fa2\"");
    }
    s += "</g>\n";
    s += "<path class=\"axis\" d=\"M" + px(left) + " " + px(top) + "V" + px(bottom) + "H" + px(right) + "\"/>\n";
    return s + "</svg>\n";
}

// c. Bars of recharge, incomplete ones hatched over the whole height, never zero.
struct Bar {
    std::string label;
    float value;  // INCOMPLETE_MONTH_VALUE: incomplete
};

std::string barChart(const std::vector<Bar>& bars, const std::string& title, const char* id, int labelEvery) {
    const double width = 960, height = 266, left = 64, right = 950, top = 30, bottom = 216;
    float low = 0, high = 0;
    for (const Bar& b : bars)
        if (b.value != INCOMPLETE_MONTH_VALUE) low = std::min(low, b.value), high = std::max(high, b.value);
    if (high <= low) high = low + 1;
    const std::vector<double> ticks = linearTicks(low, high, 5);
    const Axis y = Axis::linear(std::min<double>(low, ticks.empty() ? low : ticks.front()),
                                std::max<double>(high, ticks.empty() ? high : ticks.back()), bottom, top);
    std::string s = svgOpen(width, height, title, id);
    s += text(left, 14, title, "font-size=\"12\" font-weight=\"bold\"");
    const std::string hatch = std::string("hatch-") + id;
    s += "<defs><pattern id=\"" + hatch + "\" width=\"5\" height=\"5\" patternUnits=\"userSpaceOnUse\" "
         "patternTransform=\"rotate(45)\"><rect width=\"5\" height=\"5\" fill=\"#f1f1f1\"/><path d=\"M0 0V5\" "
         "stroke=\"#b0b0b0\" stroke-width=\"1.6\"/></pattern></defs>\n";
    for (double tick : ticks) {
        s += "<path class=\"grid\" d=\"M" + px(left) + " " + px(y(tick)) + "H" + px(right) + "\"/>";
        s += text(left - 4, y(tick) + 3.5, tickLabel(tick), "font-size=\"10\" text-anchor=\"end\"");
    }
    s += "<text transform=\"translate(14 " + px((top + bottom) / 2) +
         ") rotate(-90)\" font-size=\"11\" text-anchor=\"middle\">Recharge, inches</text>\n";
    const double slot = (right - left) / std::max<std::size_t>(bars.size(), 1);
    std::string rects;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const double x0 = left + slot * i + slot * 0.12, w = std::max(slot * 0.76, 0.8);
        const Bar& b = bars[i];
        if (b.value == INCOMPLETE_MONTH_VALUE) {
            rects += "<rect class=\"incomplete\" fill=\"url(#" + hatch + ")\" x=\"" + px(x0) + "\" y=\"" + px(top) + "\" width=\"" + px(w) +
                     "\" height=\"" + px(bottom - top) + "\"><title>" + xmlEscaped(b.label) + ": incomplete</title></rect>";
        } else {
            const double y0 = y(0), y1 = y(b.value);
            rects += std::string("<rect class=\"bar") + (b.value < 0 ? " negative" : "") + "\" x=\"" + px(x0) +
                     "\" y=\"" + px(std::min(y0, y1)) + "\" width=\"" + px(w) + "\" height=\"" +
                     px(std::max(std::fabs(y1 - y0), 0.5)) + "\"><title>" + xmlEscaped(b.label) + ": " +
                     shortestText(b.value) + " in</title></rect>";
        }
        if (static_cast<int>(i) % labelEvery == 0)
            s += text(x0, bottom + 13, b.label, "font-size=\"9\"");
    }
    s += rects + "\n";
    s += "<path class=\"axis\" d=\"M" + px(left) + " " + px(y(0)) + "H" + px(right) + "M" + px(left) + " " + px(top) +
         "V" + px(bottom) + "\"/>\n";
    s += "<g class=\"legend\"><rect class=\"bar\" x=\"" + px(left + 10) + "\" y=\"" + px(height - 20) +
         "\" width=\"12\" height=\"10\"/>" + text(left + 28, height - 11, "recharge") + "<rect class=\"incomplete\" fill=\"url(#" + hatch + ")\" x=\"" +
         px(left + 110) + "\" y=\"" + px(height - 20) + "\" width=\"12\" height=\"10\"/>" +
         text(left + 128, height - 11, "incomplete: a month without a flow for each of its days, no total") + "</g>\n";
    return s + "</svg>\n";
}

std::string row(const std::string& name, const std::string& value) {
    return "<tr><th>" + xmlEscaped(name) + "</th><td>" + xmlEscaped(value) + "</td></tr>\n";
}

// d. The summary and the program's cautions.
std::string summary(const ReproducedRun& run) {
    const RunSettings& settings = run.settings();
    const PeakTable& peaks = run.state->peaks;
    const double critical = criticalTime(settings.recessionIndex);
    std::string s = "<table class=\"summary\">\n";
    s += row("Station (station.txt)", std::string(trimmedBlanks(settings.stationName)));
    s += row("Daily-values file", std::string(trimmedBlanks(settings.streamflowFileName)));
    s += row("Drainage area", shortestText(settings.drainageArea) + " square miles");
    s += row("Period", std::to_string(settings.startYear) + " to " + std::to_string(settings.endYear));
    s += row("Days with data", std::to_string(run.state->series.count) + " of " +
                                   std::to_string(run.state->series.expectedCount));
    s += row("Recession index K", shortestText(settings.recessionIndex) + " days per log cycle");
    static_assert(CRITICAL_TIME_FACTOR == 0.2144f, "the factor named below");
    s += row("Critical time (0.2144 × K)", shortestText(static_cast<float>(critical)) + " days");
    s += row("Requirement of antecedent recession", std::to_string(settings.antecedentRequirement) + " days");
    s += row("Time limit for the end of recession", std::to_string(settings.recessionTimeLimit) + " days");
    if (run.zeroFlows) s += row("Days of zero flow set to", shortestText(run.zeroFlow) + " cfs");
    s += row("Peaks", std::to_string(peaks.peakCount));
    s += row("Mean recharge per year",
             run.complete() ? shortestText(meanYearlyRecharge(peaks.totalRecharge, settings.startYear, settings.endYear)) +
                                  " inches"
                            : std::string("not given: the record of the period is not complete"));
    s += "</table>\n<ul>\n";
    s += "<li class=\"caution\">Results peak by peak and month by month are for screening only: they should not be "
         "reported or used quantitatively. Use the quarter-year, yearly and summary results instead.</li>\n";
    static_assert(SMALLEST_RECOMMENDED_AREA == 1.0f && LARGEST_RECOMMENDED_AREA == 500.0f, "the range named below");
    if (drainageAreaRange(settings.drainageArea) != AreaRange::Recommended)
        s += "<li class=\"caution\">The drainage area lies outside 1 to 500 square miles, the range for which the "
             "method is recommended: use the results with caution.</li>\n";
    if (settings.timeLimitRaised)
        s += "<li class=\"caution\">The requirement of antecedent recession exceeds the time limit for the end of "
             "recession: the limit was raised to the requirement, and results may be questionable.</li>\n";
    if (!run.complete())
        s += "<li class=\"caution\">The record of the period is not complete: the summary file holds no results for "
             "it, and months without a flow for each of their days are incomplete.</li>\n";
    return s + "</ul>\n";
}

}  // namespace

std::string htmlReport(const ReproducedRun& run) {
    const RunSettings& settings = run.settings();
    const DaySeries& series = run.state->series;
    const Calendar calendar{settings.startYear, settings.endYear};
    const DayDate first = series.date(1);
    const Positions day{series.count > 0 ? static_cast<double>(
                                               calendar.dayOf(first.yearSlot + YEAR_SLOT_OFFSET, first.month, first.day))
                                         : 0.0};
    const std::string station(trimmedBlanks(settings.stationName));
    const std::string period = std::to_string(settings.startYear) + "-" + std::to_string(settings.endYear);
    std::string page = "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
                       "<meta charset=\"utf-8\"/>\n<title>" +
                       xmlEscaped("Ground-water recharge, " + station + ", " + period) + "</title>\n<style>" + kStyle +
                       "</style>\n</head>\n<body>\n";
    page += "<h1>" + xmlEscaped("Ground-water recharge by recession-curve displacement: " + station + ", " + period) +
            "</h1>\n";
    page += "<p>Made by kesp-report from the run's own files: kesppek.txt, station.txt and " +
            xmlEscaped(std::string(trimmedBlanks(settings.streamflowFileName))) +
            ". Flows in cubic feet per second, recharge in inches.</p>\n";
    page += "<h2 id=\"summary\">Summary</h2>\n" + summary(run);
    page += "<h2>The whole period</h2>\n" + overview(run, calendar, day);
    page += "<h2 id=\"water-years\">Water year by water year</h2>\n<p>Each peak (red) with the recession before it "
            "carried on to the critical time (dashed orange, from TA, QA to TBC, QB), the rise of the recession "
            "curve there (purple, to QC) and the recharge of the peak in inches; recession days in green.</p>\n"
            "<div class=\"panels\">\n";
    int index = 0;
    for (std::int32_t wy = settings.startYear; wy <= settings.endYear + 1; ++wy)
        page += waterYearPanel(run, calendar, day, wy, index++);
    page += "</div>\n";
    std::vector<Bar> waterYears, quarters;
    for (std::int32_t year = settings.startYear; year <= settings.endYear; ++year) {
        const YearTotals now = yearTotals(run.state->monthly, year);
        if (waterYearsOf(settings.startYear, settings.endYear).holds(year))
            waterYears.push_back({std::to_string(year), waterYearTotal(run.state->monthly, year)});
        for (int q = 0; q < 4; ++q) quarters.push_back({std::to_string(year) + " Q" + std::to_string(q + 1), now.quarters[q]});
    }
    const int years = settings.endYear - settings.startYear + 1;
    const int every = yearLabelStep(years);
    page += "<h2 id=\"recharge\">Recharge by water year and by quarter year</h2>\n";
    page += waterYears.empty() ? std::string("<p>A period of one calendar year holds no whole water year.</p>\n")
                               : barChart(waterYears, "Recharge by water year (October to September, named by its end)",
                                          "water-year-bars", every);
    page += barChart(quarters, "Recharge by quarter year", "quarter-bars", 4 * every);
    page += "</body>\n</html>\n";
    return page;
}

}  // namespace kesp
