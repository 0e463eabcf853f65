// The daily flows of the period that kesp-index studies, day by day, gaps kept.
#pragma once

#include <cstdint>
#include <vector>

#include "record/calendar.h"
#include "record/daily_flow_grid.h"

namespace kesp {

// Every day of the calendar years firstYear to lastYear in order, with its flow in
// cfs or NaN when the record has none for it.
struct FlowRecord {
    std::int32_t firstYear = 0;
    std::int32_t lastYear = 0;
    std::int32_t firstDay = 0;  // the day number (dayNumber) of 1 January of firstYear
    std::vector<float> flow;

    std::int32_t days() const { return static_cast<std::int32_t>(flow.size()); }
    CalendarDate date(std::int32_t position) const { return dateOfDay(firstDay + position); }
    std::int32_t year(std::int32_t position) const { return date(position).year; }
    bool hasFlow(std::int32_t position) const { return flow[static_cast<std::size_t>(position)] >= 0.0f; }
    std::int32_t daysWithFlow() const;
};

// The days of the years firstYear to lastYear (both with a slot in the grid) as
// the grid holds them; a negative flow, like a cell never written, has no data.
FlowRecord flowRecordOfPeriod(const DailyFlowGrid& grid, std::int32_t firstYear, std::int32_t lastYear);

}  // namespace kesp
