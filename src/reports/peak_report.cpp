/*
 * Writes the peak table as text: a heading with the run's settings, then one fixed-width row per
 * counted peak, dated from the day series. reproduceRun parses that heading and compares the whole
 * text with an existing file. A change of wording, spacing or number format therefore makes files
 * already written fail to match.
 */
#include "reports/peak_report.h"

#include "record/daily_flow_grid.h"
#include "station/antecedent.h"
#include "text/render.h"

namespace kesp {

void writePeakRows(std::ostream& file, const PeakTable& peaks, const DaySeries& series) {
    FixedLayoutRows<PEAK_ROW_LAYOUT> table(file);
    for (std::int32_t p = 1; p <= peaks.peakCount; ++p) {
        const PeakRow& row = peaks.rows[p];
        // TP is a position in the series, counted from 1, so TP 1 is the day series.firstDay; it
        // must lie within 1 to series.count.
        const auto day = static_cast<std::int32_t>(row.TP);
        const DayDate date = series.date(day);
        table.add({day, row.TS, row.TE, row.TA, row.TBC, row.QP, row.QA, row.QB, row.QC, row.C, row.DELQ, row.RECH,
                   date.yearSlot + YEAR_SLOT_OFFSET, date.month});
    }
    table.finish();
}

void writePeakReport(std::ostream& file, const ReportSettings& settings, const PeakTable& peaks, const DaySeries& series) {
    writeFreeForm(file, {" THIS IS FILE kesppek.txt: PEAK BY PEAK CALCULATIONS OF PROGRAM kesp."});
    writeFreeForm(file, {" "});
    writeFreeForm(file, {" NOTE: RESULTS AT THIS SMALL TIME SCALE ARE FOR SCREENING PURPOSES "});
    writeFreeForm(file, {" AND SHOULD NOT BE REPORTED OR USED QUANTITATIVELY. USE FILES     "});
    writeFreeForm(file, {" OUTKESP.SUM OR OUTKESP.QRT INSTEAD. "});
    writeFreeForm(file, {" "});
    writeFreeForm(file, {"INPUT FILE = ", settings.streamflowFileName});
    writeFreeForm(file, {"TIME PERIOD = ", settings.startYear, settings.endYear});
    writeFreeForm(file, {"K =", settings.recessionIndex});
    writeFreeForm(file, {"CRITICAL TIME = ", static_cast<float>(criticalTime(settings.recessionIndex))});
    writeFreeForm(file, {"REQMT OF ANT. RECESSION : ", settings.antecedentRequirement});
    writeFreeForm(file, {"..TP...TS...TE.....TA.....TBC.....QP....QA.....QB....QC.......C.....DELQ....RECH..YEAR..MON"});
    writePeakRows(file, peaks, series);
}

}  // namespace kesp
