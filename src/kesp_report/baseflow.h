// Base flow separated from the daily streamflow by the two-parameter recursive
// digital filter of Eckhardt (2005, Hydrological Processes 19, 507-515):
//
//   b(t) = ((1 - BFImax) a b(t-1) + (1 - a) BFImax Q(t)) / (1 - a BFImax),  b(t) <= Q(t)
//
// a is the recession constant of a day (base flow a day later, without recharge,
// is a times itself) and BFImax the largest long-term share of base flow in the
// streamflow that the aquifer allows. The filter is exact for a linear reservoir
// whose outflow is the base flow, when the direct runoff of each day is in a fixed
// proportion to that day's recharge of the reservoir.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

namespace kesp {

// Eckhardt's value for perennial streams on porous aquifers; 0.50 suits ephemeral
// streams on porous aquifers and 0.25 perennial streams on hard-rock aquifers.
inline constexpr double DEFAULT_BFI_MAX = 0.80;

struct BaseflowFilter {
    double a = 0.0;                   // recession constant of a day, 0 < a < 1
    double bfiMax = DEFAULT_BFI_MAX;  // 0 < BFImax < 1
};

// The recession constant of a day for a recession index of K days per log cycle:
// the flow falls tenfold in K days, so by 10^(-1/K) a day.
double dailyRecessionConstant(double recessionIndex);

// The base flow of each day of `flow` (cfs). A day whose flow is not a number has
// no data, and no base flow (NaN). The filter starts on the first day with data,
// and again on the first day with data after a day without: there the base flow
// is the day's flow. In a recession at the rate a that is the filter's own
// answer (b = Q stays b = Q), and after a start in a storm the excess fades by the
// factor (1 - BFImax) a / (1 - a BFImax) a day, cut at once wherever it would
// exceed the flow.
std::vector<float> separateBaseflow(std::span<const float> flow, BaseflowFilter filter);

// The same a day at a time: the base flow of each day in turn.
class BaseflowSteps {
public:
    explicit BaseflowSteps(BaseflowFilter filter)
        : carried_((1.0 - filter.bfiMax) * filter.a / (1.0 - filter.a * filter.bfiMax)),
          taken_((1.0 - filter.a) * filter.bfiMax / (1.0 - filter.a * filter.bfiMax)) {}
    float next(float flow) {
        const double q = flow;
        if (std::isnan(q)) {
            running_ = false;
            return std::numeric_limits<float>::quiet_NaN();
        }
        const double b = running_ ? std::min(carried_ * before_ + taken_ * q, q) : q;
        before_ = b;
        running_ = true;
        return static_cast<float>(b);
    }

private:
    double carried_, taken_;
    double before_ = 0.0;
    bool running_ = false;  // a day with data came just before
};

}  // namespace kesp
