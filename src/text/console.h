// The console of a run: the answers typed, the messages shown and the warnings
// given on the side, and the answers read as whole lines.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

#include "text/reading.h"

namespace kesp {

struct Console {
    LineSource& in;
    std::ostream& out;
    std::ostream& warnings;  // standard error: findings that do not change the dialogue
};

// What a stage tells the driver: go on with the next stage, or end the run
// through the common ending (the stage has written its own message).
enum class Outcome { Continue, EndRun };

// Reads one answer as a whole line into a text of `length` characters: blanks,
// commas and further words are part of it; it is blank-padded or cut.
ReadResult readAnswerLine(Console& console, std::string& answer, std::size_t length,
                          AtEndOfFile atEnd = AtEndOfFile::Fatal);

// Reads one answer line; false (no) only for a lower-case n in the first column
// with nothing but blanks after it, true (yes) for every other line.
bool readYesNo(Console& console);

}  // namespace kesp
