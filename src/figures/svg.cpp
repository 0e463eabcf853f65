#include "figures/svg.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kesp {

std::string xmlEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string px(double value) {
    char text[32];
    const double rounded = std::round(value * 10.0) / 10.0;
    const auto end = std::to_chars(text, text + sizeof text, rounded == 0.0 ? 0.0 : rounded, std::chars_format::fixed,
                                   std::fmod(std::fabs(rounded), 1.0) == 0.0 ? 0 : 1)
                         .ptr;
    return std::string(text, end);
}

std::string svgOpen(double width, double height, const std::string& label, const char* id) {
    std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + px(width) + "\" height=\"" + px(height) +
                    "\" viewBox=\"0 0 " + px(width) + " " + px(height) + "\" role=\"img\" aria-label=\"" +
                    xmlEscaped(label) + "\"";
    if (id != nullptr) s += std::string(" id=\"") + id + "\"";
    return s + ">\n";
}

std::string svgText(double x, double y, std::string_view content, const char* attributes) {
    return "<text x=\"" + px(x) + "\" y=\"" + px(y) + "\" " + attributes + ">" + xmlEscaped(content) + "</text>\n";
}

std::string tickLabel(double value) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
    return std::string(text, end);
}

Axis::Axis(bool log, double low, double high, double from, double to)
    : log_(log), low_(low), high_(high), from_(from), to_(to) {}

Axis Axis::linear(double low, double high, double from, double to) {
    if (!(high > low)) high = low + 1.0;
    return Axis(false, low, high, from, to);
}

Axis Axis::logarithmic(double low, double high, double from, double to) {
    if (!(low > 0.0)) low = 1.0;
    if (!(high > low)) high = low * 10.0;
    return Axis(true, low, high, from, to);
}

double Axis::operator()(double value) const {
    double share;
    if (log_) {
        share = value > 0.0 ? (std::log10(value) - std::log10(low_)) / (std::log10(high_) - std::log10(low_)) : 0.0;
    } else {
        share = (value - low_) / (high_ - low_);
    }
    return from_ + std::clamp(share, -0.05, 1.05) * (to_ - from_);
}

namespace {

constexpr double kSteps[] = {1.0, 2.0, 5.0};

// The powers of ten from 10^-22 to 10^22, each the double nearest to it: 10^k is
// exact up to 10^22, and 1 / 10^k is rounded once. The library's pow and log10 may
// be a unit off in the last place (MinGW-w64's are, beside those of Linux), which
// puts a tick beside its power of ten or takes the decade below it.
constexpr int kLowestPower = -22, kHighestPower = 22;
struct PowersOfTen {
    double of[kHighestPower - kLowestPower + 1];
};
constexpr PowersOfTen kPowersOfTen = [] {
    PowersOfTen powers{};
    double power = 1.0;
    for (int k = 0; k <= kHighestPower; ++k, power *= 10.0) {
        powers.of[k - kLowestPower] = power;
        powers.of[-k - kLowestPower] = 1.0 / power;
    }
    return powers;
}();
static_assert(kPowersOfTen.of[3 - kLowestPower] == 1e3 && kPowersOfTen.of[-3 - kLowestPower] == 1e-3);

double powerOfTen(int k) {
    return k >= kLowestPower && k <= kHighestPower ? kPowersOfTen.of[k - kLowestPower] : std::pow(10.0, k);
}

// The whole part of log10(value) for value > 0: the k of the greatest power of
// ten at most `value`.
int decadeOf(double value) {
    if (!(value >= powerOfTen(kLowestPower) && value < powerOfTen(kHighestPower)))  // beyond, and infinity
        return static_cast<int>(std::clamp(std::floor(std::log10(value)), -400.0, 400.0));
    int k = kLowestPower;
    while (powerOfTen(k + 1) <= value) ++k;
    return k;
}

}  // namespace

double stepBelow(double value) {
    if (!(value > 0.0)) return 1.0;
    const double decade = powerOfTen(decadeOf(value));
    double best = decade;
    for (double s : kSteps)
        if (s * decade <= value * (1 + 1e-12)) best = s * decade;
    return best;
}

double stepAbove(double value) {
    if (!(value > 0.0)) return 1.0;
    const double decade = powerOfTen(decadeOf(value));
    for (double s : kSteps)
        if (s * decade >= value * (1 - 1e-12)) return s * decade;
    return powerOfTen(decadeOf(value) + 1);
}

std::vector<double> logTicks(double low, double high) {
    std::vector<double> ticks;
    if (!(low > 0.0) || !(high >= low) || !std::isfinite(high)) return ticks;
    for (int k = decadeOf(low); powerOfTen(k) <= high * (1 + 1e-12); ++k)
        for (double s : kSteps) {
            const double decade = powerOfTen(k);
            const double tick = s * decade;
            if (tick >= low * (1 - 1e-12) && tick <= high * (1 + 1e-12)) ticks.push_back(tick);
        }
    return ticks;
}

std::vector<double> linearTicks(double low, double high, int count) {
    std::vector<double> ticks;
    if (!(high > low) || count < 1) return ticks;
    const double step = stepAbove((high - low) / count);
    for (double tick = std::ceil(low / step) * step; tick <= high + step * 1e-9; tick += step)
        ticks.push_back(std::fabs(tick) < step * 1e-9 ? 0.0 : tick);
    return ticks;
}

}  // namespace kesp
