/*
 * Runs one BaseflowSteps through the whole series in day order, because each day's base flow
 * builds on that of the day before.
 */
#include "kesp_report/baseflow.h"

#include <cmath>

namespace kesp {

double dailyRecessionConstant(double recessionIndex) { return std::pow(10.0, -1.0 / recessionIndex); }

std::vector<float> separateBaseflow(std::span<const float> flow, BaseflowFilter filter) {
    BaseflowSteps steps(filter);
    std::vector<float> base(flow.size());
    for (std::size_t t = 0; t < flow.size(); ++t) base[t] = steps.next(flow[t]);
    return base;
}

}  // namespace kesp
