// What ends kesp-import with status 2 and one line on standard error: an input
// it cannot bring in ("flows.csv, line 12: ...") or a wrong argument.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/run_failure.h"

namespace kesp {

// A whole number in decimal, through to_chars.
inline std::string wholeNumberText(std::int64_t n) {
    char text[24];
    return std::string(text, std::to_chars(text, text + sizeof text, n).ptr);
}

class ImportError : public RunFailure {
public:
    // "<file>, line N: <detail>"; `line` 0 leaves out the line.
    ImportError(std::string_view file, std::int64_t line, std::string_view detail)
        : RunFailure(std::string(file) + (line > 0 ? ", line " + wholeNumberText(line) : std::string()) + ": " +
                     std::string(detail)) {}
};

// A wrong argument: the program adds its usage line.
class UsageError : public RunFailure {
public:
    using RunFailure::RunFailure;
};

}  // namespace kesp
