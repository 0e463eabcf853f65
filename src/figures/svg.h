// The pieces of the figures: XML text escaped, the figure's tag and its texts,
// values mapped to axes, ticks at 1-2-5 steps, and coordinates written short.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kesp {

// The text with &, <, > and " written as XML entities: the one place that escapes.
std::string xmlEscaped(std::string_view text);

// A coordinate or length of a figure, in pixels to one decimal.
std::string px(double value);

// The opening tag of a figure of `width` by `height` pixels: its own coordinates
// in pixels, `label` for readers that cannot see it, and `id` when given.
std::string svgOpen(double width, double height, const std::string& label, const char* id = nullptr);

// A text element at x, y with `attributes` written into its tag as they are
// (font-size="10" text-anchor="end"), its content escaped.
std::string svgText(double x, double y, std::string_view content, const char* attributes = "");

// A number as a tick label shows it: the shortest decimal, without a trailing ".0".
std::string tickLabel(double value);

// Values from `low` to `high` mapped to the pixels `from` to `to`, linearly or by
// their logarithm (for `low` > 0; values at or below 0 go to `from`).
class Axis {
public:
    static Axis linear(double low, double high, double from, double to);
    static Axis logarithmic(double low, double high, double from, double to);
    double operator()(double value) const;
    double low() const { return low_; }
    double high() const { return high_; }

private:
    Axis(bool log, double low, double high, double from, double to);
    bool log_;
    double low_, high_, from_, to_;
};

// The 1-2-5 steps of a logarithmic axis: the largest step at or below `low`, the
// smallest at or above `high`, and every step between.
double stepBelow(double value);
double stepAbove(double value);
std::vector<double> logTicks(double low, double high);

// About `count` ticks of a linear axis from `low` to `high`, at a step of 1, 2 or 5
// times a power of ten, with 0 among them when it lies within.
std::vector<double> linearTicks(double low, double high, int count);

}  // namespace kesp
