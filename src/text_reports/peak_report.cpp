/*
 * Writes the peak table as a report, a free-form heading and then one fixed-layout row per peak,
 * and reads settings back out of such a heading. Writer and reader share the labels and column
 * widths of those settings, so a change to one reaches both. The reader finds its lines by number,
 * though, and that order is kept by hand.
 */
#include "text_reports/peak_report.h"

#include "record/daily_flow_grid.h"
#include "station/antecedent.h"
#include "text/diagnostic.h"
#include "text/input_error.h"
#include "text/numbers.h"
#include "text/render.h"

namespace kesp {

namespace {

// A row's TA and QA are the TBC and QC of the row before, and its year and month
// most often those of the row before: their texts are taken from there.
constexpr std::array<RepeatedItem, 4> kRepeated = {{{3, 4}, {6, 8}, {12, 12}, {13, 13}}};
// The pairs are field positions counted from 0, so a field moved or inserted stops the build here
// rather than letting a row copy the wrong column.
static_assert(PEAK_ROW_FIELDS[3] == "TA" && PEAK_ROW_FIELDS[4] == "TBC" && PEAK_ROW_FIELDS[6] == "QA" &&
              PEAK_ROW_FIELDS[8] == "QC" && PEAK_ROW_FIELDS[12] == "YEAR" && PEAK_ROW_FIELDS[13] == "MON");

// The rows of the peaks, after the heading.
void writePeakRows(std::ostream& file, const PeakTable& peaks, const DaySeries& series) {
    FixedLayoutRows<PEAK_ROW_LAYOUT, kRepeated> table(file);
    DayDates dates(series);  // the peaks come in the order of their days
    // Peaks are numbered from 1; row 0 is not written.
    for (std::int32_t p = 1; p <= peaks.peakCount; ++p) {
        const PeakRow& row = peaks.rows[p];
        const auto day = static_cast<std::int32_t>(row.TP);
        const DayDate date = dates.of(day);
        table.row(day, row.TS, row.TE, row.TA, row.TBC, row.QP, row.QA, row.QB, row.QC, row.C, row.DELQ, row.RECH,
                  std::int32_t{date.yearSlot + YEAR_SLOT_OFFSET}, std::int32_t{date.month});
    }
    table.finish();
}

}  // namespace

namespace {

// The labels of the settings; a free-form line puts a blank in front of each.
constexpr std::string_view kNotice = " THIS IS FILE kesppek.txt: PEAK BY PEAK CALCULATIONS OF PROGRAM kesp.";
static_assert(std::string_view(PEAK_FILE_NAME) == "kesppek.txt", "the name in the notice");
constexpr std::string_view kInputFile = "INPUT FILE = ";
constexpr std::string_view kTimePeriod = "TIME PERIOD = ";
constexpr std::string_view kIndex = "K =";
constexpr std::string_view kRequirement = "REQMT OF ANT. RECESSION : ";
constexpr auto kIntegerColumns = static_cast<std::size_t>(FREE_FORM_INTEGER_WIDTH);
constexpr auto kRealColumns = static_cast<std::size_t>(FREE_FORM_REAL_WIDTH);

}  // namespace

void writePeakReport(std::ostream& file, const ReportSettings& settings, const PeakTable& peaks,
                     const DaySeries& series) {
    writeFreeForm(file, {kNotice});
    writeFreeForm(file, {" "});
    writeFreeForm(file, {" NOTE: RESULTS AT THIS SMALL TIME SCALE ARE FOR SCREENING PURPOSES "});
    writeFreeForm(file, {" AND SHOULD NOT BE REPORTED OR USED QUANTITATIVELY. USE FILES     "});
    writeFreeForm(file, {" OUTKESP.SUM OR OUTKESP.QRT INSTEAD. "});
    writeFreeForm(file, {" "});
    writeFreeForm(file, {kInputFile, settings.streamflowFileName});
    writeFreeForm(file, {kTimePeriod, settings.startYear, settings.endYear});
    writeFreeForm(file, {kIndex, settings.recessionIndex});
    writeFreeForm(file, {"CRITICAL TIME = ", static_cast<float>(criticalTime(settings.recessionIndex))});
    writeFreeForm(file, {kRequirement, settings.antecedentRequirement});
    // One call, but two lines of the file: with the eleven before it they make up
    // PEAK_HEADING_LINES, 13.
    writeFreeForm(file,
                  {"..TP...TS...TE.....TA.....TBC.....QP....QA.....QB....QC.......C.....DELQ....RECH..YEAR..MON"});
    writePeakRows(file, peaks, series);
}

PeakFileHeading readPeakFileHeading(std::span<const std::string> lines) {
    const auto refuse = [](std::size_t line, const std::string& what) {
        return InputError(InputError::Kind::NotAPeakFile, PEAK_FILE_NAME, static_cast<std::int64_t>(line), what);
    };
    // The text after the blank and the label of line `line`, `width` columns of it.
    const auto field = [&](std::size_t line, std::string_view label, std::size_t width) {
        // Lines count from 1. One past the end gives an empty text, which the check below refuses.
        const std::string& text = line <= lines.size() ? lines[line - 1] : std::string();
        // The length is tested first, so the cuts stay within the text: for the index that takes 1
        // + 3 + 15 = 19 characters. Anything after them is ignored.
        if (line > lines.size() || text.size() < 1 + label.size() + width || text[0] != ' ' ||
            std::string_view(text).substr(1, label.size()) != label)
            throw refuse(line, "not the heading of a peak file of kesp");
        return text.substr(1 + label.size(), width);
    };
    const auto integer = [&](std::size_t line, const std::string& text) {
        const auto value = parseFreeFormInteger(trimmedBlanks(text));
        if (!value) throw refuse(line, "not a whole number: " + quoted(text));
        return *value;
    };
    // Width 0 checks the label alone; the empty result is dropped.
    field(1, kNotice, 0);
    PeakFileHeading h;
    h.streamflowFileName = field(7, kInputFile, STREAMFLOW_NAME_LENGTH);
    // The two years stand side by side with no label between, so both are taken at once and parted
    // by width.
    const std::string period = field(8, kTimePeriod, 2 * kIntegerColumns);
    h.startYear = integer(8, period.substr(0, kIntegerColumns));
    h.endYear = integer(8, period.substr(kIntegerColumns, kIntegerColumns));
    // Handed on as text, without a check that it is a number.
    h.indexField = field(9, kIndex, kRealColumns);
    h.antecedentRequirement = integer(11, field(11, kRequirement, kIntegerColumns));
    return h;
}

}  // namespace kesp
