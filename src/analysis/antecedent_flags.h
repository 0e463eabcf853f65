// Marking the days of sufficient antecedent recession.
#pragma once

#include <cstdint>

#include "record/day_series.h"

namespace kesp {

// Day i (from A + 1 on) gets '*' when the flow has not risen on any of the A days
// up to and including it; every other day is blank.
void markAntecedentRecession(DaySeries& series, std::int32_t antecedentRequirement);

}  // namespace kesp
