// The drainage area of the station, from "station.txt".
#pragma once

#include <istream>

#include "text/console.h"
#include <string>

namespace kesp {

struct StationArea {
    std::string stationName;  // columns 1-12 of the station's line and 4 blanks
    float drainageArea = 0.0f;  // square miles
};

// Finds the line of `streamflowFileName` in "station.txt" and shows the station's
// name and drainage area; the stream version reads an already opened file.
StationArea readStationFile(Console& console, const std::string& streamflowFileName);
StationArea readStationFile(Console& console, std::istream& file, const std::string& streamflowFileName);

// Warns when the area lies outside the recommended 1 to 500 square miles.
void checkDrainageArea(Console& console, float drainageArea);

}  // namespace kesp
