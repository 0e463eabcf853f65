// The run driver: the stages in their order and the single common ending.
#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "text/console.h"
#include "driver/result_files.h"
#include "driver/run_state.h"

namespace kesp {

// Opens the result files and writes the banner (the tables of a new RunState are
// empty).
void startRun(Console& console, ResultFiles& files);

// Runs the stages from the file-name question to the reports; returns when one of
// them ends the run, with why the run has no results, or, empty, when all are done.
std::string runStages(Console& console, ResultFiles& files, RunState& state);

// Why a run that a stage ended with `outcome` has no results, in words that say
// what to change; `gap` is the break in the period, `zeroFlow` the flow typed.
std::string noResultsReason(Outcome outcome, const RunState& state, const PeriodGap& gap, float zeroFlow);

// Closes the result files, shows the closing prompt and waits for one line.
// Returns 0.
int commonEnding(Console& console, ResultFiles& files);

// One whole run on the given console; returns the exit status: 0 after the common
// ending of a run that wrote its reports, 1 after the common ending of one that a
// stage ended (why on `errors`), 2 after an input or output failure (reported on
// `errors`). `hooks` see
// the steps of the write phase (tests only).
int runProgram(std::istream& in, std::ostream& out, std::ostream& errors, FileHooks& hooks = noFileHooks());

// The whole program on the process's own console (standard input, output and
// error), after preparing the process; returns the exit status.
int runOnStandardConsole(FileHooks& hooks = noFileHooks());

}  // namespace kesp
