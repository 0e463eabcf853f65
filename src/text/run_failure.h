// What ends a run at once with one line on standard error and exit status 2: an
// input that cannot be read, or a result file or the console that cannot be
// written.
#pragma once

#include <stdexcept>
#include <string>

namespace kesp {

class RunFailure : public std::runtime_error {
public:
    explicit RunFailure(const std::string& message) : std::runtime_error(message), message_(message) {}
    // The whole text, with its length: what() would end at a NUL character in it.
    const std::string& message() const { return message_; }
    // What the user may do about it, said after it; empty for none.
    const std::string& hint() const { return hint_; }
    void setHint(std::string hint) { hint_ = std::move(hint); }

private:
    std::string message_;
    std::string hint_;
};

// A result file (or the console) that cannot be created or written.
class OutputError : public RunFailure {
public:
    OutputError(const std::string& file, const std::string& reason)
        : RunFailure("cannot write " + file + ": " + reason) {}
};

}  // namespace kesp
