// The recession index of the station: from "index.txt" or typed.
#pragma once

#include <cstdint>
#include <istream>
#include <string_view>

#include "text/console.h"
#include "driver/run_settings.h"

namespace kesp {

// The range of the recession indexes of streams, days per log cycle: an index
// outside it is warned of.
inline constexpr float LOWEST_USUAL_INDEX = 5.0f;
inline constexpr float HIGHEST_USUAL_INDEX = 500.0f;

// Warns when a recession index greater than zero lies outside the usual range.
void warnOfUnusualIndex(Console& console, std::string_view source, std::int64_t line, float index);

// Asks where the index comes from and sets recessionIndex. Ends the run when the
// index is not greater than zero.
Outcome chooseRecessionIndex(Console& console, RunSettings& settings);

// Finds the line of `streamflowFileName` in "index.txt" and sets recessionIndex;
// the stream version reads an already opened file.
void readIndexFile(Console& console, RunSettings& settings);
void readIndexFile(Console& console, std::istream& file, RunSettings& settings);

}  // namespace kesp
