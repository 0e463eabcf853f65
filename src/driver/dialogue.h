// The question of the dialogue that belongs to the driver.
#pragma once

#include "driver/run_settings.h"
#include "text/console.h"

namespace kesp {

// Asks for the name of the daily-values file and keeps its first 16 characters,
// blank-padded. An all-blank answer is asked again.
void askStreamflowFileName(Console& console, RunSettings& settings);

}  // namespace kesp
