#include "driver/driver.h"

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

void runStages(Console& console, ResultFiles& files, RunState& state) {
    RunSettings& settings = state.settings;
    askStreamflowFileName(console, settings);
    if (readDailyValuesFile(console, settings.streamflowFileName, state.grid, state.recordYears) == Outcome::EndRun)
        return;
    printCompletenessTable(console, state.grid, state.recordYears.first, state.recordYears.last, state.marks);

    if (choosePeriod(console, settings.startYear, settings.endYear) == Outcome::EndRun) return;
    if (buildDaySeries(console, state.grid, settings.startYear, settings.endYear, state.series) == Outcome::EndRun)
        return;
    reportDayCounts(console, state.series);
    replaceZeroFlows(console, state.series);

    const StationArea station = readStationFile(console, settings.streamflowFileName);
    settings.stationName = station.stationName;
    settings.drainageArea = station.drainageArea;
    checkDrainageArea(console, settings.drainageArea);
    if (defaultAntecedentRequirement(console, settings.drainageArea, settings.antecedentRequirement) ==
        Outcome::EndRun)
        return;
    if (chooseRecessionIndex(console, settings.streamflowFileName, settings.recessionIndex) == Outcome::EndRun) return;
    settings.recessionTimeLimit = computeRecessionTimeLimit(settings.recessionIndex);
    chooseAntecedentRequirement(console, settings.antecedentRequirement, settings.recessionTimeLimit);

    if (analyseRecharge(console, state.series, settings.antecedentRequirement, settings.recessionIndex,
                        settings.recessionTimeLimit, settings.drainageArea, state.peaks) == Outcome::EndRun)
        return;

    files.streamPeaks();
    writePeakReport(files.peaks(), settings, state.peaks, state.series);
    writeSummaryReport(console, files.summary(), settings, state.series, state.peaks);
    sumMonthlyRecharge(state.peaks, state.series, state.marks, state.grid, state.recordYears, settings.startYear,
                       settings.endYear, state.monthly);
    writePeriodReports(console, {files.monthly(), files.quarterly(), files.waterYear()}, settings, state.monthly);
    files.markReportsWritten();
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
    files.close();
    writeFreeForm(console.out, {" "});
    writeFreeForm(console.out, {" Click the \"enter\" key to terminate. "});
    console.out.flush();
    // The run is complete here: the end of the input is as good as the enter key.
    std::string answerLine;
    readAnswerLine(console, answerLine, 80, AtEndOfFile::Report);
    checkConsole(console.out);
    return 0;
}

int runProgram(std::istream& in, std::ostream& out, std::ostream& errors, FileHooks& hooks) {
    try {
        // Built by its tables' own constructors, without zeroing 1.6 MB first.
        std::unique_ptr<RunState> state(new RunState);
        ResultFiles files(hooks);
        files.setWaitNotice(errors);
        LineSource consoleInput(in, "the console");
        Console console{consoleInput, out, errors};
        startRun(console, files);
        runStages(console, files, *state);
        return commonEnding(console, files);
    } catch (const RunFailure& e) {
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
    std::ios::sync_with_stdio(false);
    DescriptorOutput console(1);
    std::ostream out(&console);
    std::cin.tie(&out);
    return runProgram(std::cin, out, std::cerr, hooks);
}

}  // namespace kesp
