// Opening the input files of a run (the daily-values file and the station files).
#pragma once

#include <fstream>
#include <string>

namespace kesp {

// Opens `path` for reading. A file that does not exist is created empty first, so
// that reading it meets its end at once; a path that cannot be opened at all ends
// the run with an input error.
std::ifstream openInputFile(const std::string& path);

// The text without its trailing blanks.
std::string withoutTrailingBlanks(const std::string& text);

}  // namespace kesp
