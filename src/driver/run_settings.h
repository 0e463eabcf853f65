// The values fixed by the dialogue and the station files, set stage by stage.
#pragma once

#include <cstdint>
#include <string>

namespace kesp {

struct RunSettings {
    std::string streamflowFileName = std::string(16, ' ');  // first 16 characters typed, blank-padded
    std::int32_t startYear = 0;
    std::int32_t endYear = 0;
    std::string stationName = std::string(16, ' ');  // columns 1-12 of the station line and 4 blanks
    float drainageArea = 0.0f;                       // square miles
    float recessionIndex = 0.0f;                     // days per log cycle
    std::int32_t antecedentRequirement = 0;          // days
    std::int32_t recessionTimeLimit = 0;             // days
};

}  // namespace kesp
