// What ends a run at once with one line on standard error and exit status 2: an
// input that cannot be read, or a result file or the console that cannot be
// written.
#pragma once

#include <stdexcept>
#include <string>

namespace kesp {

class RunFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A result file (or the console) that cannot be created or written.
class OutputError : public RunFailure {
public:
    OutputError(const std::string& file, const std::string& reason) : RunFailure("cannot write " + file + ": " + reason) {}
};

}  // namespace kesp
