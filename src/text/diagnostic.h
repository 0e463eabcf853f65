// What the program says on standard error: the texts it quotes, the values it
// shows, and its warnings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kesp {

// The longest stretch of an offending text that a diagnostic quotes.
inline constexpr std::size_t QUOTED_TEXT_LIMIT = 60;

// The text in double quotes; a longer one is cut to its first QUOTED_TEXT_LIMIT
// characters, followed by "...".
std::string quoted(std::string_view text);

// The shortest decimal text that reads back as the same float ("0.6", "4671").
std::string shortestText(float value);

// A finding about a value that is read in a way the user may not mean: the run
// goes on, and the program says so on the side.
struct Warning {
    std::string source;  // the file, or "the console"
    std::int64_t line = 0;
    std::string what;
};
using Warnings = std::vector<Warning>;

// The text as it can be shown on a terminal: control characters written as
// escapes (\0 for NUL, \t, \r, \n, \xHH for the others), every other byte as it is.
std::string printable(std::string_view text);

// The line of standard error that tells a warning: "<program>: warning: <source>,
// line N: <what>" and a line feed; shown printable.
std::string warningLine(std::string_view program, const Warning& warning);
// The line of standard error that tells why a run ends: "<program>: <text>" and a
// line feed; shown printable.
std::string diagnosticLine(std::string_view program, std::string_view text);

// The text without its leading and trailing blanks.
std::string_view trimmedBlanks(std::string_view text);

// An optional leading sign and digits with at most one point, at least one digit:
// a number written the plain way.
bool isPlainNumber(std::string_view text);

}  // namespace kesp
