// Opening the input files of a run (the daily-values file and the station files).
#pragma once

#include <fstream>
#include <string>

namespace kesp {

// What becomes of an input file that does not exist: it is left as an empty file
// of that name, as the program has always done, or nothing is made.
enum class MissingInput { CreateEmpty, LeaveAlone };

// Opens `path` for reading. A file that does not exist is an input error saying so
// (created empty first when `missing` says so); a path that cannot be opened at
// all is an input error too.
std::ifstream openInputFile(const std::string& path, MissingInput missing = MissingInput::CreateEmpty);

// The text without its trailing blanks.
std::string withoutTrailingBlanks(const std::string& text);

}  // namespace kesp
