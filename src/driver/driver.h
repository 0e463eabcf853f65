// The run driver: the stages in their order and the single common ending.
#pragma once

#include <istream>
#include <ostream>

#include "text/console.h"
#include "driver/result_files.h"
#include "driver/run_state.h"

namespace kesp {

// Opens the result files and writes the banner (the tables of a new RunState are
// empty).
void startRun(Console& console, ResultFiles& files);

// Runs the stages from the file-name question to the reports; returns when one of
// them ends the run or all are done.
void runStages(Console& console, ResultFiles& files, RunState& state);

// Closes the result files, shows the closing prompt and waits for one line.
// Returns the exit status (0).
int commonEnding(Console& console, ResultFiles& files);

// One whole run on the given console; returns the exit status: 0 after the common
// ending, 2 after an input or output failure (reported on `errors`). `hooks` see
// the steps of the write phase (tests only).
int runProgram(std::istream& in, std::ostream& out, std::ostream& errors, FileHooks& hooks = noFileHooks());

// The whole program on the process's own console (standard input, output and
// error), after preparing the process; returns the exit status.
int runOnStandardConsole(FileHooks& hooks = noFileHooks());

}  // namespace kesp
