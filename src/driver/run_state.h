// Everything one run keeps in memory: the settings and the fixed-size tables.
#pragma once

#include "analysis/monthly_recharge.h"
#include "analysis/peak_table.h"
#include "driver/run_settings.h"
#include "record/completeness.h"
#include "record/daily_flow_grid.h"
#include "record/daily_values.h"
#include "record/day_series.h"

namespace kesp {

struct RunState {
    RunSettings settings;
    DailyFlowGrid grid;
    RecordYears recordYears;
    CompletenessMarks marks;
    DaySeries series;
    PeakTable peaks;
    MonthlyRecharge monthly;
};

}  // namespace kesp
