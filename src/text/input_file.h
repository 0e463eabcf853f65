// Opening the input files of a run (the daily-values file and the station files).
#pragma once

#include <fstream>
#include <string>

namespace kesp {

// Opens `path` for reading. A file that does not exist is created empty and the run
// ends with an input error saying so; a path that cannot be opened at all ends it
// with an input error too.
std::ifstream openInputFile(const std::string& path);

// The text without its trailing blanks.
std::string withoutTrailingBlanks(const std::string& text);

}  // namespace kesp
