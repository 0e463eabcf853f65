// The input failure that ends a run at once, with its one-line diagnostic.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "text/run_failure.h"

namespace kesp {

class InputError : public RunFailure {
public:
    enum class Kind {
        EndOfFile,      // the source has no line left where one is needed
        NoHeading,      // a daily-values file without its "agency" line (met at its end)
        NotListed,      // no line of a station file names the streamflow file (met at its end)
        InvalidNumber,  // a value that is not a valid number
        LineTooLong,    // a free-form answer longer than the longest line kept
        Missing,        // the file did not exist (it is left empty)
        NotThere,       // the file does not exist (and nothing is made)
        CannotOpen,     // the file cannot be opened
        CannotRead,     // the system reports an error reading it
        NotAPeakFile,   // a line of a peak file that is not as kesp writes it
    };
    // "<source>, line N: <what the kind says>[: <detail>]"; `line` 0 leaves out
    // the line.
    InputError(Kind kind, std::string source, std::int64_t line, std::string detail, std::string value = "");

    Kind kind() const { return kind_; }
    const std::string& source() const { return source_; }
    std::int64_t line() const { return line_; }
    // The value that is not a valid number, as it was read (InvalidNumber).
    const std::string& value() const { return value_; }

private:
    Kind kind_;
    std::string source_;
    std::int64_t line_;
    std::string value_;
};

}  // namespace kesp
