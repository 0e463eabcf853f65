// The figure of one water year: its daily flow and base flow, its recession days,
// the record's notes on its days, and for each of its peaks the method at work.
#pragma once

#include <cstdint>
#include <string>

#include "figures/svg.h"  // AxisLogs
#include "kesp_report/context.h"
#include "kesp_report/labels.h"
#include "kesp_report/reproduce.h"

namespace kesp {

// The vertical range of a panel, from 1-2-5 steps: it holds the flows and the
// values of the method (QA, QB, QC), except values more than a decade below the
// lowest flow (zero and negative ones among them), which the panel draws at its
// floor and marks as clipped rather than stretch its axis for them.
class FlowRange {
public:
    void flow(float cfs);      // a day's flow; every flow before the first value of the method
    void geometry(float cfs);  // a value of the method, or a day's base flow
    bool empty() const { return !(highest_ > 0.0); }
    double low() const;   // the floor of the axis
    double high() const;  // its top

private:
    double lowestFlow_ = 0.0;              // the lowest positive flow
    double lowest_ = 0.0, highest_ = 0.0;  // of all that the range holds
};

// The days and peaks of one water year: positions of the day series and numbers of
// the peak table (an empty stretch has last < first).
struct PanelSpan {
    std::int32_t waterYear = 0;
    std::int32_t firstDay = 0, lastDay = 0;  // calendar days of 1 October and 30 September
    std::int32_t firstPosition = 1, lastPosition = 0;
    std::int32_t firstPeak = 1, lastPeak = 0;
};

// The panels of a run, one per water year that holds days of the period: the
// water years startYear to endYear + 1, the first and last partly. Days and peaks
// are found in one pass over each.
std::vector<PanelSpan> panelSpans(const ReproducedRun& run);

// What the panels of a page share: the flows' logarithms, the grids of their axes
// (few ranges come among the water years) and their month axes, and the label
// placer, whose memory one panel leaves to the next.
struct PanelsShared {
    PanelsShared();
    AxisLogs logs;
    LogGrids grids;         // of the flow axes
    std::string months[2];  // the month axis of water years of 365 and of 366 days, once written
    LabelPlacer labels;
};

// The SVG of a panel, in a block whose id is "wy-" and the water year, added to
// the end of `page`; `shared` serves every panel of the page.
void waterYearPanel(std::string& page, const ReproducedRun& run, const RunContext& context, const PanelSpan& span,
                    PanelsShared& shared);

// The legend that the panels share, and an item of a legend: a small mark drawn in
// a 28 by 16 pixel figure, and what it stands for.
std::string panelLegend();
std::string legendItem(const std::string& mark, const std::string& what);

}  // namespace kesp
