// The recession index of the station: from "index.txt" or typed.
#pragma once

#include <cstdint>
#include <istream>
#include <string_view>

#include "text/console.h"
#include <string>

namespace kesp {

// The range of the recession indexes of streams, days per log cycle: an index
// outside it is warned of.
inline constexpr float LOWEST_USUAL_INDEX = 5.0f;
inline constexpr float HIGHEST_USUAL_INDEX = 500.0f;

// Warns when a recession index greater than zero lies outside the usual range.
void warnOfUnusualIndex(Console& console, std::string_view source, std::int64_t line, float index);

// Asks where the index comes from and sets recessionIndex. Ends the run when the
// index is not greater than zero.
Outcome chooseRecessionIndex(Console& console, const std::string& streamflowFileName, float& recessionIndex);

// Finds the line of `streamflowFileName` in "index.txt" and gives its recession
// index; the stream version reads an already opened file.
float readIndexFile(Console& console, const std::string& streamflowFileName);
float readIndexFile(Console& console, std::istream& file, const std::string& streamflowFileName);

}  // namespace kesp
