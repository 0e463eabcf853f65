// A finished run of kesp repeated in memory from the files it leaves: its settings
// from the heading of kesppek.txt, the drainage area from station.txt, and the
// reading and analysis of its daily-values file, checked against kesppek.txt byte
// for byte. Nothing is asked and no file is written.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "analysis/run.h"
#include "kesp_report/record_notes.h"
#include "text/run_failure.h"

namespace kesp {

// A run that cannot be repeated, or whose files disagree; the text names the file
// and the line.
class ReportError : public RunFailure {
public:
    using RunFailure::RunFailure;
};

struct ReproducedRun {
    std::unique_ptr<RunState> state;  // settings, record, series, peaks, monthly recharge
    bool zeroFlows = false;           // the period had days of zero flow
    float zeroFlow = DEFAULT_ZERO_FLOW;
    Warnings warnings;  // of the station files
    // What the record says beside the flows, for the days of the series, gathered
    // as the run read it (none for a run made otherwise).
    std::optional<RecordNotes> notes;

    const RunSettings& settings() const { return state->settings; }
    bool complete() const { return recordComplete(state->series); }
};

// Repeats the run whose files are in `dir`; zero flows become `zeroFlow`. Throws
// ReportError when the files do not make a run or kesppek.txt is not the one the
// record gives.
ReproducedRun reproduceRun(const std::filesystem::path& dir, std::optional<float> zeroFlow);

}  // namespace kesp
