// The drainage area of the station, from "station.txt".
#pragma once

#include <istream>

#include "text/console.h"
#include "driver/run_settings.h"

namespace kesp {

// Finds the line of `streamflowFileName` in "station.txt" and sets stationName and
// drainageArea; the stream version reads an already opened file.
void readStationFile(Console& console, RunSettings& settings);
void readStationFile(Console& console, std::istream& file, RunSettings& settings);

// Warns when the area lies outside the recommended 1 to 500 square miles.
void checkDrainageArea(Console& console, float drainageArea);

}  // namespace kesp
