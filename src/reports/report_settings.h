// The settings of a run as the reports show them.
#pragma once

#include <cstdint>
#include <string>

namespace kesp {

struct ReportSettings {
    std::string streamflowFileName = std::string(16, ' ');  // first 16 characters typed, blank-padded
    std::string stationName = std::string(16, ' ');         // columns 1-12 of the station line and 4 blanks
    std::int32_t startYear = 0;
    std::int32_t endYear = 0;
    float drainageArea = 0.0f;               // square miles
    float recessionIndex = 0.0f;             // days per log cycle
    std::int32_t antecedentRequirement = 0;  // days
};

}  // namespace kesp
