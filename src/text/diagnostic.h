// What the program says on standard error: the texts it quotes, the values it
// shows, and its warnings.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace kesp {

// The longest stretch of an offending text that a diagnostic quotes.
inline constexpr std::size_t QUOTED_TEXT_LIMIT = 60;

// The text in double quotes; a longer one is cut to its first QUOTED_TEXT_LIMIT
// characters, followed by "...".
std::string quoted(std::string_view text);

// The shortest decimal text that reads back as the same float ("0.6", "4671").
std::string shortestText(float value);

// One line "kesp: warning: <source>, line N: <what>".
void writeWarning(std::ostream& out, std::string_view source, std::int64_t line, std::string_view what);

// The text without its leading and trailing blanks.
std::string_view trimmedBlanks(std::string_view text);

// An optional leading sign and digits with at most one point, at least one digit:
// a number written the plain way.
bool isPlainNumber(std::string_view text);

}  // namespace kesp
