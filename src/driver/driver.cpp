/*
 * Runs a whole recharge calculation as a console dialogue. runOnStandardConsole() sets up the
 * streams, runProgram() owns the state, the result files and the console, and runStages() passes
 * the one RunState through the stages in a fixed order: record, period, day series, station data,
 * analysis, reports. A stage that cannot go on returns an outcome, which becomes a sentence for
 * the error stream, and the common ending still follows. Input and output failures travel as
 * exceptions to runProgram(), which turns them into exit status 2.
 */
#include "driver/driver.h"

#include <algorithm>
#include <iostream>
#include <memory>

#include "analysis/recharge_analysis.h"
#include "driver/dialogue.h"
#include "driver/process.h"
#include "reports/peak_report.h"
#include "reports/period_reports.h"
#include "reports/summary_report.h"
#include "station/antecedent.h"
#include "station/recession_index.h"
#include "station/station_file.h"
#include "text/console_output.h"
#include "text/diagnostic.h"
#include "text/input_file.h"
#include "text/render.h"

namespace kesp {

void startRun(Console& console, ResultFiles& files) {
    files.open();
    writeFreeForm(console.out, {"  THIS PROGRAM DETERMINES RECHARGE BY "});
    writeFreeForm(console.out, {"THE \"RORABAUGH METHOD.\" "});
    writeFreeForm(console.out, {"    "});
    // The record is empty already: a new RunState's grid holds MISSING_FLOW in
    // every cell, its day series MISSING_FLOW and a blank flag at every position.
}

namespace {

// Writes the parts into fixed places of a small buffer, so 5 March 1987 becomes 1987-03-05. The
// ten characters are copied out by length, as the buffer has no terminator.
std::string isoDateOf(std::int32_t day) {
    const CalendarDate d = dateOfDay(day);
    char text[16];
    const auto put = [&](char* at, int value, int width) {
        // Digits are stored from the right, which pads with zeros: value 5 in width 2 stores 5,
        // then 0, giving 05.
        for (int i = width - 1; i >= 0; --i, value /= 10) at[i] = static_cast<char>('0' + value % 10);
    };
    put(text, d.year, 4);
    text[4] = '-';
    put(text + 5, d.month, 2);
    text[7] = '-';
    put(text + 8, d.day, 2);
    return std::string(text, 10);
}

// The first and last day with data of the record years in the grid.
std::pair<std::int32_t, std::int32_t> recordDays(const DailyFlowGrid& grid, RecordYears years) {
    // Day number 0 stands for no day found; both ends are then still 0, which the caller tests.
    std::int32_t first = 0, last = 0;
    for (std::int32_t year = std::max(years.first, FIRST_GRID_YEAR); year <= std::min(years.last, LAST_GRID_YEAR); ++year)
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= daysInMonth(year, month); ++day) {
                if (grid.at(year - YEAR_SLOT_OFFSET, month, day) == MISSING_FLOW) continue;
                last = dayNumber(year, month, day);
                if (first == 0) first = last;
            }
    return {first, last};
}

std::string yearsText(std::int32_t first, std::int32_t last) {
    return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

// A period that reaches past the years of the record: its months there have no data.
void warnOfPeriodBeyondRecord(Console& console, const RunState& state) {
    const RunSettings& s = state.settings;
    const RecordYears record = state.recordYears;
    if (s.startYear >= record.first && s.endYear <= record.last) return;
    const auto [first, last] = recordDays(state.grid, record);
    if (first == 0) return;
    std::string without;
    // The min and max keep both parts inside the period. Record 1950-1980 with period 1940-1990
    // gives 1940-1949 and 1981-1990; period 1930-1940 gives just 1930-1940.
    if (s.startYear < record.first) without = yearsText(s.startYear, std::min(s.endYear, record.first - 1));
    if (s.endYear > record.last)
        without += (without.empty() ? "" : " and ") + yearsText(std::max(s.startYear, record.last + 1), s.endYear);
    // A single year such as 1949 holds neither dash nor blank and takes the singular verb;
    // 1949-1951 takes the plural.
    const bool oneYear = without.find_first_of("- ") == std::string::npos;
    writeWarning(console.warnings, console.in.name(), console.in.lineNumber(),
                 "the period " + yearsText(s.startYear, s.endYear) + " reaches past the record, which runs from " +
                     isoDateOf(first) + " to " + isoDateOf(last) + ": " + without + (oneYear ? " has" : " have") +
                     " no data (their months show -99.99)");
}

}  // namespace

std::string noResultsReason(Outcome outcome, const RunState& state, const PeriodGap& gap, float zeroFlow) {
    const RunSettings& s = state.settings;
    const std::string period = yearsText(s.startYear, s.endYear);
    const std::string file = withoutTrailingBlanks(s.streamflowFileName);
    switch (outcome) {
        case Outcome::Continue: break;
        case Outcome::NoDailyValues:
            return file + " holds no daily values: no data line after its \"agency\" line has a date within 1891 to 2040";
        case Outcome::PeriodOutsideGrid:
            return "the period " + std::to_string(s.startYear) + "-" + std::to_string(s.endYear) +
                   " does not lie within 1891 to 2040";
        case Outcome::BreakInPeriod:
            // resume is the first day with data again, so the gap ends the day before it. Data
            // missing from 3 March and back on 4 March differ by 1 and name one day; data back on
            // 6 March name 3 to 5 March.
            return "the record has no data " +
                   (gap.resume - gap.firstMissing == 1
                        ? "on " + isoDateOf(gap.firstMissing)
                        : "from " + isoDateOf(gap.firstMissing) + " to " + isoDateOf(gap.resume - 1) +
                              " (its data resume on " + isoDateOf(gap.resume) + ")") +
                   ", inside the period " + period + ": choose years that the table shows complete";
        case Outcome::TooManyDays:
            return "the period " + period + " holds more than " + std::to_string(DAY_SERIES_CAPACITY) +
                   " days with data: choose at most about 120 years";
        case Outcome::ZeroFlowNotPositive:
            return "the flow for days of zero flow, " + shortestText(zeroFlow) + " cfs, is not greater than zero";
        case Outcome::NoRequirement:
            return "the drainage area of station.txt, " + shortestText(s.drainageArea) +
                   " square miles, gives no requirement of antecedent recession: it must be greater than zero and "
                   "below 100000";
        case Outcome::IndexNotPositive:
            return "the recession index, " + shortestText(s.recessionIndex) +
                   " days per log cycle, is not greater than zero";
        case Outcome::NoRecessions:
            return "no day of the period " + period + " follows " + std::to_string(s.antecedentRequirement) +
                   " days without a rise in flow (the requirement of antecedent recession): choose a longer period "
                   "or a smaller requirement";
        case Outcome::NoEndOfFirstRecession:
            return "the first recession lasts to the end of the period " + period + ": choose a longer period";
        case Outcome::TooManyPeaks:
            return "the period " + period + " has more than " + std::to_string(MAX_PEAKS - 1) +
                   " peaks: choose a shorter period";
    }
    return {};
}

// The order matters: the period question needs the record, the day series needs the period, and
// the analysis needs the series after zero flows are replaced, the area, the index and the
// requirement. The first outcome other than Continue returns at once, before a report is begun.
std::string runStages(Console& console, ResultFiles& files, RunState& state) {
    RunSettings& settings = state.settings;
    PeriodGap gap;
    float zeroFlow = DEFAULT_ZERO_FLOW;
    // Captures by reference, so the reason is built from what gap, zeroFlow and the settings hold
    // when the stage ends.
    const auto ended = [&](Outcome o) { return noResultsReason(o, state, gap, zeroFlow); };
    askStreamflowFileName(console, settings);
    if (Outcome o = readDailyValuesFile(console, settings.streamflowFileName, state.grid, state.recordYears);
        o != Outcome::Continue)
        return ended(o);
    printCompletenessTable(console, state.grid, state.recordYears.first, state.recordYears.last, state.marks);

    if (Outcome o = choosePeriod(console, settings.startYear, settings.endYear); o != Outcome::Continue)
        return ended(o);
    warnOfPeriodBeyondRecord(console, state);
    if (Outcome o = buildDaySeries(console, state.grid, settings.startYear, settings.endYear, state.series, &gap);
        o != Outcome::Continue)
        return ended(o);
    reportDayCounts(console, state.series);
    if (Outcome o = replaceZeroFlows(console, state.series, zeroFlow); o != Outcome::Continue) return ended(o);

    const StationArea station = readStationFile(console, settings.streamflowFileName);
    settings.stationName = station.stationName;
    settings.drainageArea = station.drainageArea;
    checkDrainageArea(console, settings.drainageArea);
    if (Outcome o = defaultAntecedentRequirement(console, settings.drainageArea, settings.antecedentRequirement);
        o != Outcome::Continue)
        return ended(o);
    if (Outcome o = chooseRecessionIndex(console, settings.streamflowFileName, settings.recessionIndex);
        o != Outcome::Continue)
        return ended(o);
    settings.recessionTimeLimit = computeRecessionTimeLimit(settings.recessionIndex);
    chooseAntecedentRequirement(console, settings.antecedentRequirement, settings.recessionTimeLimit);

    if (Outcome o = analyseRecharge(console, state.series, settings.antecedentRequirement, settings.recessionIndex,
                                    settings.recessionTimeLimit, settings.drainageArea, state.peaks);
        o != Outcome::Continue)
        return ended(o);

    // Must precede writePeakReport(), so that the peak text can go to its temporary file as blocks
    // fill. It also takes the lock on the result files, which is held until they are closed.
    files.streamPeaks();
    writePeakReport(files.peaks(), settings, state.peaks, state.series);
    writeSummaryReport(console, files.summary(), settings, state.series, state.peaks);
    sumMonthlyRecharge(state.peaks, state.series, state.marks, state.grid, state.recordYears, settings.startYear,
                       settings.endYear, state.monthly);
    writePeriodReports(console, {files.monthly(), files.quarterly(), files.waterYear()}, settings, state.monthly);
    // Set last, because close() replaces the reports only with this mark. A run that ended
    // earlier, or threw while writing them, leaves the reports of a former run in place.
    files.markReportsWritten();
    return {};
}

namespace {

// The console must have shown the whole dialogue before the run counts as done.
void checkConsole(std::ostream& out) {
    out.flush();
    if (!out) throw OutputError("the console", outputFailureReason(out));
}

}  // namespace

int commonEnding(Console& console, ResultFiles& files) {
    checkConsole(console.out);
    // Closing comes after the first console check, so a failed console keeps the new reports from
    // replacing the old ones, and before the prompt, so the files are complete while the program
    // waits.
    files.close();
    writeFreeForm(console.out, {" "});
    writeFreeForm(console.out, {" Click the \"enter\" key to terminate. "});
    console.out.flush();
    // The run is complete here: the end of the input is as good as the enter key.
    std::string answerLine;
    readAnswerLine(console, answerLine, 80, AtEndOfFile::Report);
    // A failure to show the prompt still gives status 2, although the files are already written.
    checkConsole(console.out);
    return 0;
}

// An exception first destroys the objects of the try block, so ResultFiles has removed its
// unfinished files and given up the lock before a handler prints.
int runProgram(std::istream& in, std::ostream& out, std::ostream& errors, FileHooks& hooks) {
    try {
        // Built by its tables' own constructors, without zeroing 1.6 MB first.
        std::unique_ptr<RunState> state(new RunState);
        ResultFiles files(hooks);
        files.setWaitNotice(errors);
        LineSource consoleInput(in, "the console");
        Console console{consoleInput, out, errors};
        startRun(console, files);
        const std::string noResults = runStages(console, files, *state);
        if (!noResults.empty()) {
            // Said beside the console, which shows the program's own message.
            out.flush();
            errors << "kesp: no results: " << noResults << '\n';
        }
        const int status = commonEnding(console, files);
        return noResults.empty() ? status : 1;
    } catch (const RunFailure& e) {
        // Pushes out the dialogue still in the buffer, so that the error appears after it on a
        // shared terminal.
        out.flush();
        errors << "kesp: " << e.what() << '\n';
    } catch (const std::bad_alloc&) {
        out.flush();
        errors << "kesp: out of memory\n";
    }
    return 2;
}

int runOnStandardConsole(FileHooks& hooks) {
    prepareProcess();
    // Has to come before the first use of the standard streams; after input or output its effect
    // is implementation-defined.
    std::ios::sync_with_stdio(false);
    DescriptorOutput console(1);
    std::ostream out(&console);
    // Reading from the input flushes the tied stream, so a question appears before the program
    // waits for its answer.
    std::cin.tie(&out);
    return runProgram(std::cin, out, std::cerr, hooks);
}

}  // namespace kesp
