// The recession index of the station: from "index.txt" or typed.
#pragma once

#include <istream>

#include "text/console.h"
#include "driver/run_settings.h"

namespace kesp {

// Asks where the index comes from and sets recessionIndex. Ends the run when the
// index is not greater than zero.
Outcome chooseRecessionIndex(Console& console, RunSettings& settings);

// Finds the line of `streamflowFileName` in "index.txt" and sets recessionIndex;
// the stream version reads an already opened file.
void readIndexFile(Console& console, RunSettings& settings);
void readIndexFile(Console& console, std::istream& file, RunSettings& settings);

}  // namespace kesp
