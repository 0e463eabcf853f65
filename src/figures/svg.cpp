#include "figures/svg.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "text/csv.h"     // writeIsoDate, writeCsvInteger
#include "text/fields.h"  // digitCount, eightDigits

namespace kesp {

std::string xmlEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Runs without a character to escape go in whole.
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '&' && c != '<' && c != '>' && c != '"') continue;
        out.append(text.data() + run, i - run);
        out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : "&quot;";
        run = i + 1;
    }
    out.append(text.data() + run, text.size() - run);
    return out;
}

namespace {

constexpr long long kPowersOfTen[] = {1LL,
                                      10LL,
                                      100LL,
                                      1000LL,
                                      10000LL,
                                      100000LL,
                                      1000000LL,
                                      10000000LL,
                                      100000000LL,
                                      1000000000LL,
                                      10000000000LL,
                                      100000000000LL,
                                      1000000000000LL,
                                      10000000000000LL,
                                      100000000000000LL,
                                      1000000000000000LL,
                                      10000000000000000LL,
                                      100000000000000000LL};
constexpr int kLargestPower = 17;

// `scaled` / 10^decimals, with its `decimals` decimals; no "-0". Returns the end.
char* writeScaled(char* out, char* limit, long long scaled, int decimals) {
    if (scaled < 0) *out++ = '-';
    const unsigned long long magnitude =
        scaled < 0 ? 0ULL - static_cast<unsigned long long>(scaled) : static_cast<unsigned long long>(scaled);
    const auto power = static_cast<unsigned long long>(kPowersOfTen[decimals]);
    out = std::to_chars(out, limit, magnitude / power).ptr;
    unsigned long long rest = magnitude % power;
    if (decimals == 0) return out;
    *out++ = '.';
    for (int i = decimals - 1; i >= 0; --i) out[i] = static_cast<char>('0' + rest % 10), rest /= 10;
    return out + decimals;
}

// The figures hold many thousands of coordinates: they are written in whole tenths
// of a pixel by the short ways below, not the general conversions.

// A coordinate in tenths, rounded half away from zero; 0 for one that is not finite.
long tenthsOf(double value) {
    const double t = value * 10.0;
    if (!(t > -1e13 && t < 1e13)) return 0;
    return static_cast<long>(t >= 0.0 ? t + 0.5 : t - 0.5);
}

// The texts of 0 to 9.9 pixels, the most steps of a path: "0", "0.1", ... "9.9",
// each in four bytes with its length in the last.
struct SmallTenths {
    char text[100][4] = {};
    constexpr SmallTenths() {
        for (int t = 0; t < 100; ++t) {
            text[t][0] = static_cast<char>('0' + t / 10);
            text[t][1] = '.';
            text[t][2] = static_cast<char>('0' + t % 10);
            text[t][3] = t % 10 == 0 ? 1 : 3;
        }
    }
};
constexpr SmallTenths kSmallTenths;

// At most 9 characters beyond the end may be written over. Inline: a path's every
// step writes two.
[[gnu::always_inline]] inline char* writeTenths(char* out, long tenths) {
    unsigned long magnitude =
        tenths < 0 ? 0UL - static_cast<unsigned long>(tenths) : static_cast<unsigned long>(tenths);
    if (tenths < 0) *out++ = '-';
    if (magnitude < 100) {
        std::memcpy(out, kSmallTenths.text[magnitude], 4);
        return out + kSmallTenths.text[magnitude][3];
    }
    const auto tenth = static_cast<unsigned>(magnitude % 10);
    magnitude /= 10;
    if (magnitude < 1000) {
        // 10 to 999 whole pixels, where most of a figure's places lie: a digit of
        // hundreds unless it is 0, then a pair.
        const auto hundreds = static_cast<unsigned>(magnitude / 100);
        *out = static_cast<char>('0' + hundreds);
        out += hundreds != 0 ? 1 : 0;
        std::memcpy(out, DIGIT_PAIRS + 2 * (magnitude % 100), 2);
        out += 2;
    } else if (magnitude < 100000000) {
        // The whole pixels' digits, the last `count` of eight written as one word.
        const int count = digitCount(magnitude);
        const std::uint64_t digits = eightDigits(static_cast<std::uint32_t>(magnitude)) >> (8 * (8 - count));
        std::memcpy(out, &digits, 8);
        out += count;
    } else {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        while (n > 0) *out++ = digits[--n];
    }
    if (tenth != 0) {
        *out++ = '.';
        *out++ = static_cast<char>('0' + tenth);
    }
    return out;
}

}  // namespace

void appendPx(std::string& out, double value) {
    char text[48];
    out.append(text, writeTenths(text, tenthsOf(value)));
}

PxText::PxText(double value) {
    static_assert(sizeof text_ >= 15 + 9);
    size_ = static_cast<std::uint8_t>(writeTenths(text_, tenthsOf(value)) - text_);
}

std::string px(double value) {
    std::string text;
    appendPx(text, value);
    return text;
}

std::string svgOpen(double width, double height, std::string_view label, std::string_view id,
                    std::string_view attributes) {
    std::string s;
    {
        Appender out(s);
        out("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"").px(width)("\" height=\"").px(height);
        out("\" viewBox=\"0 0 ").px(width)(" ").px(height)("\" role=\"img\" aria-label=\"").escaped(label)("\"");
        if (!id.empty()) out(" id=\"")(id)("\"");
        if (!attributes.empty()) out(" ")(attributes);
        out(">\n");
    }
    return s;
}

std::string svgText(double x, double y, std::string_view content, std::string_view attributes) {
    std::string s;
    Appender(s).text(x, y, content, attributes);
    return s;
}

std::string tickLabel(double value) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
    return std::string(text, end);
}

// Truncated, then what is left (exact: below 2^52 a double's fraction is itself a
// double, and beyond it the value is whole) compared with a half.
long long roundHalfAway(double value) {
    const auto whole = static_cast<long long>(value);
    const double left = value - static_cast<double>(whole);
    return whole + (left >= 0.5 ? 1 : 0) - (left <= -0.5 ? 1 : 0);
}

namespace {

// The writers below put at most kLongestNumber characters.
constexpr std::size_t kLongestNumber = 40;

char* writeFixed(char* out, double value, int decimals) {
    if (decimals >= 0 && decimals <= 9 && std::fabs(value) < 1e15 / static_cast<double>(kPowersOfTen[decimals])) {
        const long long scaled = roundHalfAway(value * static_cast<double>(kPowersOfTen[decimals]));
        return writeScaled(out, out + kLongestNumber, scaled, decimals);
    }
    // Far beyond any flow, or not a number: the shortest form, exponent and all.
    return std::to_chars(out, out + kLongestNumber, value).ptr;
}

char* writeSignificant(char* out, double value, int digits) {
    if (value == 0.0 || !std::isfinite(value) || digits < 1 || digits > 15) return writeFixed(out, value, 0);
    // The power of ten of the first digit, from the table for the usual values.
    const double magnitude = std::fabs(value);
    int exponent = 0;
    if (magnitude >= 1.0 && magnitude < 1e17) {
        while (magnitude >= static_cast<double>(kPowersOfTen[exponent + 1])) ++exponent;
    } else if (magnitude < 1.0 && magnitude >= 1e-17) {
        while (magnitude * static_cast<double>(kPowersOfTen[-exponent]) < 1.0) --exponent;
    } else {
        exponent = static_cast<int>(std::floor(std::log10(magnitude)));
    }
    int unit = exponent - digits + 1;  // the power of ten of the last digit kept
    if (unit < -kLargestPower || unit > kLargestPower - digits) return writeFixed(out, value, std::clamp(-unit, 0, 9));
    const double kept =
        unit < 0 ? value * static_cast<double>(kPowersOfTen[-unit]) : value / static_cast<double>(kPowersOfTen[unit]);
    long long digitsKept = roundHalfAway(kept);                                    // below 10^16
    if (std::llabs(digitsKept) >= kPowersOfTen[digits]) digitsKept /= 10, ++unit;  // 999.7 became 1000
    if (unit >= 0) return writeCsvInteger(out, digitsKept * kPowersOfTen[unit]);   // as std::to_chars writes it
    return writeScaled(out, out + kLongestNumber, digitsKept, -unit);
}

// A number as the page shows it: a minus sign (U+2212) in place of a hyphen.
template <typename Write>
char* writeShown(char* out, Write write) {
    char* end = write(out);
    if (out[0] != '-') return end;
    std::memmove(out + 3, out + 1, static_cast<std::size_t>(end - out - 1));
    std::memcpy(out, "\u2212", 3);
    return end + 2;
}

char* writeFlow(char* out, double cfs) {
    return writeShown(out, [cfs](char* at) { return writeSignificant(at, cfs, 3); });
}
char* writeHundredths(char* out, double value) {
    return writeShown(out, [value](char* at) { return writeFixed(at, value, 2); });
}
char* writeOneDecimal(char* out, double value) {
    return writeShown(out, [value](char* at) { return writeFixed(at, value, 1); });
}

template <typename Write>
std::string textOf(Write write) {
    char text[kLongestNumber + 4];
    return std::string(text, write(text));
}

}  // namespace

std::string roundedText(double value, int decimals) {
    return textOf([&](char* out) { return writeFixed(out, value, decimals); });
}
std::string significantText(double value, int digits) {
    return textOf([&](char* out) { return writeSignificant(out, value, digits); });
}
std::string shownFlow(double cfs) {
    return textOf([&](char* out) { return writeFlow(out, cfs); });
}
std::string shownInches(double inches) {
    return textOf([&](char* out) { return writeHundredths(out, inches); });
}
std::string shownRatio(double ratio) {
    return textOf([&](char* out) { return writeHundredths(out, ratio); });
}
std::string shownDays(double days) {
    return textOf([&](char* out) { return writeOneDecimal(out, days); });
}

void Appender::flush() {
    text_.append(buffer_, used_);
    used_ = 0;
}

Appender& Appender::longPiece(std::string_view piece) {
    flush();
    if (piece.size() > sizeof buffer_) {
        text_.append(piece);
        return *this;
    }
    return (*this)(piece);
}

namespace {

// Whether any of the eight characters of `word` is one that XML text escapes: a
// byte of the word equal to one of them leaves a zero byte after the exclusive or,
// which the borrow of the subtraction shows in its top bit.
bool escapesAny(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kTops = 0x8080808080808080ULL;
    std::uint64_t found = 0;
    for (const unsigned char c : {'&', '<', '>', '"'}) {
        const std::uint64_t x = word ^ (kOnes * c);
        found |= (x - kOnes) & ~x & kTops;
    }
    return found != 0;
}

}  // namespace

Appender& Appender::escaped(std::string_view text) {
    // Runs without a character to escape go in whole; eight characters at a time
    // are looked at as one word, a tooltip or a label seldom having one.
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i % 8 == 0 && text.size() - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            if (!escapesAny(word)) {
                i += 7;
                continue;
            }
        }
        const char c = text[i];
        if (c != '&' && c != '<' && c != '>' && c != '"') continue;
        (*this)(text.substr(run, i - run))(c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : "&quot;");
        run = i + 1;
    }
    return (*this)(text.substr(run));
}

Appender& Appender::text(double x, double y, std::string_view content, std::string_view attributes) {
    (*this)("<text x=\"").px(x)("\" y=\"").px(y)("\"");
    if (!attributes.empty()) (*this)(" ")(attributes);
    return (*this)(">").escaped(content)("</text>\n");
}

// Room for a number, then the number.
template <typename Write>
void Appender::number(Write write) {
    if (sizeof buffer_ - used_ < kLongestNumber + 4) flush();
    used_ = static_cast<std::size_t>(write(buffer_ + used_) - buffer_);
}

Appender& Appender::px(double value) {
    number([value](char* out) { return writeTenths(out, tenthsOf(value)); });
    return *this;
}
Appender& Appender::px(const PxText& text) {
    static_assert(kLongestNumber >= 16);
    number([&text](char* out) {
        std::memcpy(out, text.text_, 16);
        return out + text.size_;
    });
    return *this;
}
Appender& Appender::flow(double cfs) {
    number([cfs](char* out) { return writeFlow(out, cfs); });
    return *this;
}
Appender& Appender::inches(double value) {
    number([value](char* out) { return writeHundredths(out, value); });
    return *this;
}
Appender& Appender::integer(long long value) {
    static_assert(CSV_INTEGER_ROOM <= kLongestNumber);
    number([value](char* out) { return writeCsvInteger(out, value); });  // as std::to_chars writes it
    return *this;
}
Appender& Appender::date(std::int32_t year, int month, int day) {
    static_assert(ISO_DATE_ROOM <= kLongestNumber);
    number([=](char* out) { return writeIsoDate(out, year, month, day); });
    return *this;
}

namespace {

// A step of a path from the point before, in tenths; at most 64 characters.
[[gnu::always_inline]] inline char* writeStep(char* out, char command, long dx, long dy) {
    *out++ = command;
    out = writeTenths(out, dx);
    if (dy >= 0) *out++ = ' ';
    return writeTenths(out, dy);
}

}  // namespace

namespace {

// A step of a path: the point in tenths, relative to the one before.
[[gnu::always_inline]] inline void writePathStep(char* buffer, std::size_t size, std::size_t& used, long& x0, long& y0,
                                                 char command, double x, double y, std::string& out) {
    const long tx = tenthsOf(x), ty = tenthsOf(y);
    // The first step is relative to the origin, which makes it absolute.
    if (used + 64 > size) {
        out.append(buffer, used);
        used = 0;
    }
    used = static_cast<std::size_t>(writeStep(buffer + used, command, tx - x0, ty - y0) - buffer);
    x0 = tx;
    y0 = ty;
}

}  // namespace

void PathWriter::step(char command, double x, double y) {
    writePathStep(buffer_, sizeof buffer_, used_, x_, y_, command, x, y, data_);
}

[[gnu::always_inline]] inline void PathWriter::lineAt(double x, double y) {
    writePathStep(buffer_, sizeof buffer_, used_, x_, y_, 'l', x, y, data_);
}

void PathWriter::linesTo(const double* xs, const double* ys, std::size_t count) {
    // The point before and the characters used kept aside: the characters written
    // could alias them, and would have them read again after every store.
    long x0 = x_, y0 = y_;
    std::size_t used = used_;
    for (std::size_t i = 0; i < count; ++i) {
        const long tx = tenthsOf(xs[i]), ty = tenthsOf(ys[i]);
        if (used + 64 > sizeof buffer_) {
            used_ = used;
            flush();
            used = 0;
        }
        used = static_cast<std::size_t>(writeStep(buffer_ + used, 'l', tx - x0, ty - y0) - buffer_);
        x0 = tx;
        y0 = ty;
    }
    used_ = used;
    x_ = x0;
    y_ = y0;
}

void Polyline::point(double x, double y) {
    if (!started_) {
        path_.moveTo(x, y);
        anchorX_ = x, anchorY_ = y;
        started_ = true;
        pending_ = false;
        lowSlope_ = -INFINITY, highSlope_ = INFINITY;
        return;
    }
    if (!(x > anchorX_)) {  // no step to the right: a vertex at once
        if (pending_) path_.lineAt(lastX_, lastY_);
        path_.lineAt(x, y);
        anchorX_ = x, anchorY_ = y;
        pending_ = false;
        lowSlope_ = -INFINITY, highSlope_ = INFINITY;
        return;
    }
    double across = 1.0 / (x - anchorX_);
    const double slope = (y - anchorY_) * across;
    if (slope < lowSlope_ || slope > highSlope_) {
        // The straight line would miss a point between: the last point is a vertex.
        path_.lineAt(lastX_, lastY_);
        anchorX_ = lastX_, anchorY_ = lastY_;
        lowSlope_ = -INFINITY, highSlope_ = INFINITY;
        across = 1.0 / (x - anchorX_);
    }
    lowSlope_ = std::max(lowSlope_, (y - tolerance_ - anchorY_) * across);
    highSlope_ = std::min(highSlope_, (y + tolerance_ - anchorY_) * across);
    lastX_ = x, lastY_ = y;
    pending_ = true;
}

void Polyline::finish() {
    if (pending_) path_.lineAt(lastX_, lastY_);
    started_ = pending_ = false;
}

Axis::Axis(bool log, double low, double high, double from, double to)
    : log_(log),
      low_(low),
      high_(high),
      from_(from),
      to_(to),
      start_(log ? logOf(low) : low),
      perUnit_(1.0 / (log ? logOf(high) - logOf(low) : high - low)) {}

Axis Axis::linear(double low, double high, double from, double to) {
    if (!(high > low)) high = low + 1.0;
    return Axis(false, low, high, from, to);
}

Axis Axis::logarithmic(double low, double high, double from, double to) {
    if (!(low > 0.0)) low = 1.0;
    if (!(high > low)) high = low * 10.0;
    return Axis(true, low, high, from, to);
}

namespace {

constexpr double kSteps[] = {1.0, 2.0, 5.0};

// The powers of ten of the axes from 10^-22 to 10^22, each the double nearest to
// it: 10^k is exact up to 10^22, and 1 / 10^k is rounded once. The library's pow
// and log10 may be a unit off in the last place (MinGW-w64's are, beside those of
// Linux), which puts a tick beside its power of ten or takes the decade below it.
constexpr int kLowestPower = -22, kHighestPower = 22;
struct PowersOfTen {
    double of[kHighestPower - kLowestPower + 1];
};
constexpr PowersOfTen kDecades = [] {
    PowersOfTen powers{};
    double power = 1.0;
    for (int k = 0; k <= kHighestPower; ++k, power *= 10.0) {
        powers.of[k - kLowestPower] = power;
        powers.of[-k - kLowestPower] = 1.0 / power;
    }
    return powers;
}();
static_assert(kDecades.of[3 - kLowestPower] == 1e3 && kDecades.of[-3 - kLowestPower] == 1e-3);

double powerOfTen(int k) {
    return k >= kLowestPower && k <= kHighestPower ? kDecades.of[k - kLowestPower] : std::pow(10.0, k);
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

std::string logGrid(const Axis& y, double left, double right, double fontSize) {
    const double decades = std::log10(y.high() / y.low());
    const double perDecade = std::fabs(y(y.low()) - y(y.high())) / std::max(decades, 1e-9);
    const double room = fontSize * 1.2;  // a label's height and a little air
    // 1 to 2 and 5 to 10 are the closest steps: log10 2 of a decade apart.
    const bool everyStep = perDecade * std::log10(2.0) >= room;
    int decadeStep = 1;
    for (int step : {1, 2, 5, 10, 20, 50})
        if (perDecade * step >= room) {
            decadeStep = step;
            break;
        }
    const std::string labelAttributes = "font-size=\"" + px(fontSize) + "\" text-anchor=\"end\"";
    std::string s;
    Appender out(s);
    for (double tick : logTicks(y.low(), y.high())) {
        const double at = y(tick);
        out("<path class=\"grid\" d=\"M").px(left)(" ").px(at)("H").px(right)("\"/>");
        const double exponent = std::log10(tick);
        const bool decade = std::fabs(exponent - std::round(exponent)) < 1e-9;
        const auto whole = static_cast<long>(std::lround(exponent));
        if (everyStep || (decade && whole % decadeStep == 0))
            out.text(left - 4, at + fontSize * 0.35, tickLabel(tick), labelAttributes);
        else
            out("\n");
    }
    out.flush();
    return s;
}

const std::string& LogGrids::operator()(const Axis& y) {
    // Two log axes are the same where their values and pixels are.
    for (const Grid& g : grids_)
        if (g.low == y.low() && g.high == y.high() && g.from == y.from() && g.to == y.to()) return g.text;
    std::string text = logGrid(y, left_, right_, fontSize_);
    if (grids_.size() == kKept) return unkept_ = std::move(text);
    grids_.push_back({y.low(), y.high(), y.from(), y.to(), std::move(text)});
    return grids_.back().text;
}

std::vector<double> linearTicks(double low, double high, int count) {
    std::vector<double> ticks;
    if (!(high > low) || count < 1) return ticks;
    const double step = stepAbove((high - low) / count);
    for (double tick = std::ceil(low / step) * step; tick <= high + step * 1e-9; tick += step)
        ticks.push_back(std::fabs(tick) < step * 1e-9 ? 0.0 : tick);
    return ticks;
}

std::vector<double> ticksWithHeadroom(double low, double high, int count) {
    low = std::min(low, 0.0);
    high = std::max(high, 0.0);
    if (!(high > low)) high = low + 1.0;
    const double step = stepAbove((high - low) / std::max(count, 1));
    // At least a quarter step of room beyond the longest bar.
    const double first = low < 0.0 ? -std::ceil((-low + step / 4) / step) * step : 0.0;
    const double last = high > 0.0 ? std::ceil((high + step / 4) / step) * step : 0.0;
    std::vector<double> ticks;
    for (double n = std::round(first / step); n <= std::round(last / step); ++n)
        ticks.push_back(n == 0.0 ? 0.0 : n * step);
    return ticks;
}

}  // namespace kesp
