// The names of the hidden files of a write phase, the same on every system: what
// a process calls the hidden file of a destination, and how the names of files
// left by ended processes are known again (sys::isStaleHiddenFileOf).
#pragma once

#include <string>
#include <string_view>

namespace kesp::sys {

// What ends the directory part of a path: a slash, and on Windows a backslash too.
#ifdef _WIN32
inline constexpr std::string_view PATH_SEPARATORS = "/\\";
#else
inline constexpr std::string_view PATH_SEPARATORS = "/";
#endif

// The start of the names of the hidden files that the process `pid` makes for
// `destination`: "DIR/.NAME.tmp-PID-", to which a number is added.
std::string hiddenStemOf(std::string_view destination, unsigned long pid);

// A number in decimal digits.
std::string decimal(unsigned long value);

}  // namespace kesp::sys
