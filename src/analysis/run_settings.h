// The values of a run fixed by the dialogue and the station files, stage by stage:
// those the reports show, and those the analysis uses besides.
#pragma once

#include <cstdint>
#include <string>

#include "record/day_series.h"

namespace kesp {

// The characters of the answer that name the daily-values file.
inline constexpr std::size_t STREAMFLOW_NAME_LENGTH = 16;

// The name as the program keeps it: the first 16 characters typed, blank-padded.
inline std::string streamflowName(std::string_view typed) {
    std::string name(typed.substr(0, STREAMFLOW_NAME_LENGTH));
    name.resize(STREAMFLOW_NAME_LENGTH, ' ');
    return name;
}

struct ReportSettings {
    std::string streamflowFileName = std::string(STREAMFLOW_NAME_LENGTH, ' ');  // see streamflowName
    std::string stationName = std::string(STREAMFLOW_NAME_LENGTH, ' ');  // columns 1-12 of the station line, 4 blanks
    std::int32_t startYear = 0;
    std::int32_t endYear = 0;
    float drainageArea = 0.0f;               // square miles
    float recessionIndex = 0.0f;             // days per log cycle
    std::int32_t antecedentRequirement = 0;  // days
};

struct RunSettings : ReportSettings {
    std::int32_t recessionTimeLimit = 0;  // days
    bool timeLimitRaised = false;         // to the requirement, which exceeded the critical time
    bool zeroFlows = false;               // the period had days of zero flow
    float zeroFlow = DEFAULT_ZERO_FLOW;   // the flow they were given, cfs
};

}  // namespace kesp
