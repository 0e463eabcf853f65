// The questions of the dialogue that belong to the driver.
#pragma once

#include "driver/console.h"
#include "driver/run_settings.h"

namespace kesp {

// Asks for the name of the daily-values file and keeps its first 16 characters,
// blank-padded. An all-blank answer is asked again.
void askStreamflowFileName(Console& console, RunSettings& settings);

// Reads one answer line; false (no) only for a lower-case n in the first column
// with nothing but blanks after it, true (yes) for every other line.
bool readYesNo(Console& console);

}  // namespace kesp
