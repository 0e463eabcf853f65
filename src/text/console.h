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
// through the common ending, for the reason given (the stage has written its own
// message).
enum class Outcome {
    Continue,
    NoDailyValues,          // no data line of the file could be stored
    PeriodOutsideGrid,      // a year of the period lies outside 1891 to 2040
    BreakInPeriod,          // a day without data between days with data
    TooManyDays,            // more days with data than the day series holds
    ZeroFlowNotPositive,    // the flow typed for days of zero flow is zero or less
    NoRequirement,          // no requirement of antecedent recession for the area
    IndexNotPositive,       // the recession index is zero or less
    NoRecessions,           // no day of sufficient antecedent recession
    NoEndOfFirstRecession,  // the first recession period lasts to the end
    TooManyPeaks,           // more peaks than the peak table holds
};

// Reads one answer as a whole line into a text of `length` characters: blanks,
// commas and further words are part of it; it is blank-padded or cut.
ReadResult readAnswerLine(Console& console, std::string& answer, std::size_t length,
                          AtEndOfFile atEnd = AtEndOfFile::Fatal);

// Reads one answer line; false (no) for n or no in any letter case with blanks
// around it, true (yes) for every other line, an empty one included. An answer
// that is neither a yes nor a no word gets a warning.
bool readYesNo(Console& console);

}  // namespace kesp
