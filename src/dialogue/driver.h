// A whole run of kesp on a console: the dialogue, the common ending and the exit
// status.
#pragma once

#include <istream>
#include <ostream>

#include "system/file_hooks.h"

namespace kesp {

// One whole run on the given console, in the working directory; returns the exit
// status: 0 after the common ending of a run that wrote its reports, 1 after the
// common ending of one that a stage ended (why on `errors`), 2 after an input or
// output failure (reported on `errors`). `hooks` see the steps of the write phase
// (tests only).
int runProgram(std::istream& in, std::ostream& out, std::ostream& errors, FileHooks& hooks = noFileHooks());

// The whole program on the process's own console (standard input, output and
// error), after preparing the process; returns the exit status.
int runOnStandardConsole(FileHooks& hooks = noFileHooks());

// The program with its arguments: --help and --version print to standard output
// and exit 0 without opening any file; any other argument is a usage error (2);
// without arguments, the run on the standard console.
int kespMain(int argc, char** argv);

}  // namespace kesp
