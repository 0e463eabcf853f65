/*
 * Carries a run from its inputs to the monthly recharge without asking anything. readRun fills a
 * RunState stage by stage and returns early, with the reason in `end`, at the first stage that
 * fails; analyseRun then adds the peaks and the monthly sums to the same state. runMethod goes on
 * to the second half only when the first left `end` at None. The order of the stages matters,
 * since each works from settings and tables that earlier ones wrote.
 */
#include "analysis/run.h"

#include "analysis/recharge_analysis.h"
#include "station/antecedent.h"
#include "station/recession_index.h"
#include "station/station_file.h"
#include "station/station_table.h"

namespace kesp {

std::unique_ptr<RunState> newRunState() {
    // Default-initialised, not value-initialised: see the header.
    return std::unique_ptr<RunState>(new RunState);
}

namespace {

// Puts exactly one slash between the two: "data" and "data/" both give "data/station.txt".
std::string inDirectory(const std::string& directory, const std::string& name) {
    return directory.empty() ? name : directory + (directory.ends_with('/') ? "" : "/") + name;
}

}  // namespace

RunResult readRun(const RunInputs& inputs) {
    RunResult run;
    run.state = newRunState();
    RunState& s = *run.state;
    RunSettings& settings = s.settings;
    settings.streamflowFileName = streamflowName(inputs.streamflowFileName);
    const std::string fileName = withoutTrailingBlanks(settings.streamflowFileName);

    run.reading =
        readDailyValuesFile(inDirectory(inputs.directory, fileName), s.grid, inputs.missing, inputs.recordText);
    s.recordYears = run.reading.years;
    // The reason is stored before it is tested, so a caller finds it in the result beside the
    // state filled so far.
    if ((run.end = run.reading.end()) != EndReason::None) return run;
    markCompleteness(s.grid, s.recordYears.first, s.recordYears.last, s.marks);

    settings.startYear = inputs.startYear;
    settings.endYear = inputs.endYear;
    if (!periodInGrid(settings.startYear, settings.endYear)) {
        run.end = EndReason::PeriodOutsideGrid;
        return run;
    }
    const SeriesBuild build = buildDaySeries(s.grid, settings.startYear, settings.endYear, s.series);
    // Kept before the test below, so that a run ended by a break still carries the days of the
    // gap.
    run.gap = build.gap;
    if ((run.end = build.end) != EndReason::None) return run;
    settings.zeroFlows = holdsZeroFlows(s.series);
    if (settings.zeroFlows) {
        // A flow given in the inputs counts only when the period has zeros; otherwise it is
        // neither used nor checked.
        settings.zeroFlow = inputs.zeroFlow.value_or(DEFAULT_ZERO_FLOW);
        if (!isUsableZeroFlow(settings.zeroFlow)) {
            run.end = EndReason::ZeroFlowNotPositive;
            return run;
        }
        replaceZeros(s.series, settings.zeroFlow);
    }

    // With an area given, station.txt is not read at all.
    if (inputs.drainageArea) {
        // As a line of station.txt named after the file would give it.
        settings.stationName = streamflowName(settings.streamflowFileName.substr(0, STATION_NAME_COLUMNS));
        settings.drainageArea = *inputs.drainageArea;
    } else {
        StationArea station = readStationFile(inDirectory(inputs.directory, STATION_FILE_NAME),
                                              settings.streamflowFileName, inputs.missing);
        settings.stationName = station.stationName;
        settings.drainageArea = station.drainageArea;
        for (Warning& w : station.warnings) run.warnings.push_back(std::move(w));
    }
    // Worked out even when the inputs give a requirement, so an area without a default ends the
    // run in that case too.
    const std::optional<std::int32_t> requirement = defaultAntecedentRequirement(settings.drainageArea);
    if (!requirement) {
        run.end = EndReason::NoRequirement;
        return run;
    }
    if (inputs.recessionIndex) {
        settings.recessionIndex = *inputs.recessionIndex;
    } else {
        IndexReading index =
            readIndexFile(inDirectory(inputs.directory, INDEX_FILE_NAME), settings.streamflowFileName, inputs.missing);
        settings.recessionIndex = index.recessionIndex;
        for (Warning& w : index.warnings) run.warnings.push_back(std::move(w));
    }
    if (!isUsableIndex(settings.recessionIndex)) {
        run.end = EndReason::IndexNotPositive;
        return run;
    }
    // A given requirement replaces the sum: default 3 and increase 2 make 5, but a given 4 stays
    // 4.
    settings.antecedentRequirement = inputs.requirement.value_or(*requirement + inputs.requirementIncrease);
    applyRecessionIndex(settings, settings.recessionIndex);
    return run;
}

// Reads the antecedent requirement from the settings, which must therefore be final before the
// call.
void applyRecessionIndex(RunSettings& settings, float recessionIndex) {
    settings.recessionIndex = recessionIndex;
    const TimeLimit limit = recessionTimeLimit(recessionIndex, settings.antecedentRequirement);
    settings.recessionTimeLimit = limit.days;
    settings.timeLimitRaised = limit.raised;
}

void analyseRun(RunResult& run) {
    RunState& s = *run.state;
    const RunSettings& settings = s.settings;
    s.peaks.peakCount = 0;
    run.end = analyseRecharge(s.series, settings.antecedentRequirement, settings.recessionIndex,
                              settings.recessionTimeLimit, settings.drainageArea, s.peaks);
    // The monthly sums need the recharge of the peaks, so an analysis that ended early leaves them
    // unwritten.
    if (run.end != EndReason::None) return;
    sumMonthlyRecharge(s.peaks, s.series, s.marks, s.grid, s.recordYears, settings.startYear, settings.endYear,
                       s.monthly);
}

RunResult runMethod(const RunInputs& inputs) {
    RunResult run = readRun(inputs);
    if (run.end == EndReason::None) analyseRun(run);
    return run;
}

}  // namespace kesp
