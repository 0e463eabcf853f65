// The drainage area of the station, from "station.txt".
#pragma once

#include <istream>
#include <string>

#include "text/diagnostic.h"
#include "text/input_file.h"

namespace kesp {

struct StationArea {
    std::string stationName;    // columns 1-12 of the station's line and 4 blanks
    float drainageArea = 0.0f;  // square miles
    Warnings warnings;          // about the area field
};

// Finds the line of `streamflowFileName` in the station file `path`; the stream
// version reads an already opened file, shown
// as `shownAs` in messages.
StationArea readStationFile(const std::string& path, const std::string& streamflowFileName,
                            MissingInput missing = MissingInput::CreateEmpty);
StationArea readStationFile(std::istream& file, const std::string& streamflowFileName, const std::string& shownAs);

// The drainage areas for which the method is recommended, square miles.
inline constexpr float SMALLEST_RECOMMENDED_AREA = 1.0f;
inline constexpr float LARGEST_RECOMMENDED_AREA = 500.0f;
enum class AreaRange { Smaller, Recommended, Larger };
inline AreaRange drainageAreaRange(float area) {
    return area < SMALLEST_RECOMMENDED_AREA  ? AreaRange::Smaller
           : area > LARGEST_RECOMMENDED_AREA ? AreaRange::Larger
                                             : AreaRange::Recommended;
}

}  // namespace kesp
