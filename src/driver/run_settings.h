// The values fixed by the dialogue and the station files, set stage by stage:
// those the reports show, and the time limit for the end of recession.
#pragma once

#include <cstdint>

#include "reports/report_settings.h"

namespace kesp {

struct RunSettings : ReportSettings {
    std::int32_t recessionTimeLimit = 0;  // days
};

}  // namespace kesp
