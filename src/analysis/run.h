// A run of the whole method without a dialogue: the record read, the period, the
// station's values and the analysis, from inputs given all at once. The dialogue
// of kesp runs the same stages one by one, asking between them.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "analysis/monthly_recharge.h"
#include "analysis/peak_table.h"
#include "analysis/run_settings.h"
#include "record/completeness.h"
#include "record/daily_flow_grid.h"
#include "record/daily_values.h"
#include "record/day_series.h"
#include "text/diagnostic.h"
#include "text/end_reason.h"
#include "text/input_file.h"

namespace kesp {

// Everything one run keeps in memory: the settings and the fixed-size tables.
struct RunState {
    RunSettings settings;
    DailyFlowGrid grid;
    RecordYears recordYears;
    CompletenessMarks marks;
    DaySeries series;
    PeakTable peaks;
    MonthlyRecharge monthly;
};

// A new state whose large tables are left as they come: each is written before it
// is read (the grid fills a year when it is first written, the series and the peak
// table are written up to their counts), and zeroing 1.6 MB first would touch
// memory that a run does not use.
std::unique_ptr<RunState> newRunState();

// The answers of a run, given at once.
struct RunInputs {
    std::string directory;           // of the record, station.txt and index.txt; "" the working directory
    std::string streamflowFileName;  // as typed: its first 16 characters name the file
    std::int32_t startYear = 0;
    std::int32_t endYear = 0;
    std::optional<float> zeroFlow;            // for days of zero flow; DEFAULT_ZERO_FLOW when not given
    std::optional<float> recessionIndex;      // as typed; else from index.txt
    std::optional<float> drainageArea;        // square miles; else from station.txt
    std::int32_t requirementIncrease = 0;     // days, 0 to LARGEST_REQUIREMENT_INCREASE
    std::optional<std::int32_t> requirement;  // days, in place of the default and its increase
    MissingInput missing = MissingInput::LeaveAlone;
    TextWatcher* recordText = nullptr;  // given the whole record's text as it is read
};

struct RunResult {
    EndReason end = EndReason::None;
    std::unique_ptr<RunState> state;
    RecordReading reading;
    PeriodGap gap;  // for BreakInPeriod
    Warnings warnings;

    const RunSettings& settings() const { return state->settings; }
    bool complete() const { return recordComplete(state->series); }
};

// Reads the record, builds the period's series, gives its zero flows their flow,
// and fixes the station's values and the time limit; stops at the first stage that
// ends the run. Unreadable input is an InputError.
RunResult readRun(const RunInputs& inputs);
// Sets the recession index and the time limit that follows from it and the
// requirement.
void applyRecessionIndex(RunSettings& settings, float recessionIndex);

// The analysis and the monthly sums of a run that `readRun` left going on.
void analyseRun(RunResult& run);
// Both.
RunResult runMethod(const RunInputs& inputs);

}  // namespace kesp
