// Marking the days of sufficient antecedent recession.
#pragma once

#include <cstdint>

#include "record/day_series.h"

namespace kesp {

// Day i (from A + 1 on) is flagged when the flow has not risen on any of the A days
// up to and including it; every other day is not. Written 64 days at a time.
void markAntecedentRecession(DaySeries& series, std::int32_t antecedentRequirement);

// The same, day by day: the plain way, which the tests hold the words to.
void markAntecedentRecessionDayByDay(DaySeries& series, std::int32_t antecedentRequirement);

}  // namespace kesp
