// The dialogue of kesp: its questions in their order, the console texts written
// from what each stage of the method found, and the words with which a run
// without results says why.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "analysis/run.h"
#include "dialogue/answers.h"
#include "text_reports/result_files.h"

namespace kesp {

// Where a dialogue finds its input files, and what it does when one is missing.
struct DialoguePlace {
    std::string inputs;  // the directory of the daily-values file, station.txt and index.txt; "" the working one
    MissingInput missing = MissingInput::CreateEmpty;
    // A drainage area given in place of station.txt's (the console shows it as read
    // from a line named after the file).
    std::optional<float> drainageArea;
};

// Opens the result files and writes the banner.
void startRun(std::ostream& out, ResultFiles& files);

// The stages from the file-name question to the reports, the console texts on
// `out` and the warnings on `warnings`. Returns when a stage ends the run, with
// why the run has no results, or, empty, when the reports are written to `files`.
std::string runStages(std::ostream& out, std::ostream& warnings, Answers& answers, ResultFiles& files, RunState& state,
                      const DialoguePlace& place = {});

// Why a run that a stage ended has no results, in words that say what to change.
std::string noResultsReason(EndReason end, const RunSettings& settings, const PeriodGap& gap);

// The closing prompt; the result files are closed (written to disk) first.
void commonEnding(std::ostream& out, Answers& answers, ResultFiles& files);

}  // namespace kesp
