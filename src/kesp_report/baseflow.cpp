/*
 * Turns a recession index into a daily decay factor and filters a flow series in one pass, each
 * day building on the base flow of the day before.
 */
#include "kesp_report/baseflow.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kesp {

double dailyRecessionConstant(double recessionIndex) { return std::pow(10.0, -1.0 / recessionIndex); }

std::vector<float> separateBaseflow(std::span<const float> flow, BaseflowFilter filter) {
    const double a = filter.a, bfiMax = filter.bfiMax;
    const double carried = (1.0 - bfiMax) * a / (1.0 - a * bfiMax);
    const double taken = (1.0 - a) * bfiMax / (1.0 - a * bfiMax);
    std::vector<float> base(flow.size(), std::numeric_limits<float>::quiet_NaN());
    double before = 0.0;
    bool running = false;  // a day with data came just before
    for (std::size_t t = 0; t < flow.size(); ++t) {
        const double q = flow[t];
        if (std::isnan(q)) {
            running = false;
            continue;
        }
        // With a = 0.95 and BFImax = 0.8, 60 cfs before and 30 today give about 52.5, cut to 30.
        const double b = running ? std::min(carried * before + taken * q, q) : q;
        base[t] = static_cast<float>(b);
        before = b;
        running = true;
    }
    return base;
}

}  // namespace kesp
