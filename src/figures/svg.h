// The pieces of the figures: XML text escaped, the figure's tag and its texts,
// values mapped to axes, ticks at 1-2-5 steps, and coordinates written short.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace kesp {

// The text with &, <, > and " written as XML entities: the one place that escapes.
std::string xmlEscaped(std::string_view text);

// A coordinate or length of a figure, in pixels to one decimal; and the same
// appended to a text.
std::string px(double value);
void appendPx(std::string& out, double value);

// A coordinate's text as px() writes it, written once for the several places that
// show it (a point where two lines of a figure meet).
class PxText {
public:
    explicit PxText(double value);
    std::string_view view() const { return {text_, size_}; }

private:
    friend class Appender;
    // At most 15 characters (a coordinate below 10^12 pixels), and room for the
    // writer's overrun; the first 16 copied whole.
    char text_[24] = {};
    std::uint8_t size_;
};

// Pieces added to the end of a figure's text, gathered a few kilobytes at a time
// and added on flush() or at the end of the appender's life: the text must take
// nothing else meanwhile. Coordinates as px() writes them, numbers as shown*().
class Appender {
public:
    explicit Appender(std::string& text) : text_(text) {}
    Appender(const Appender&) = delete;
    Appender& operator=(const Appender&) = delete;
    ~Appender() { flush(); }
    // Inline, so that a piece of known length (a literal) is copied by a few moves.
    [[gnu::always_inline]] Appender& operator()(std::string_view piece) {
        if (piece.size() > sizeof buffer_ - used_) return longPiece(piece);
        std::memcpy(buffer_ + used_, piece.data(), piece.size());
        used_ += piece.size();
        return *this;
    }
    Appender& escaped(std::string_view text);  // as xmlEscaped
    Appender& px(double value);
    Appender& px(const PxText& text);  // the same as px(value)
    Appender& flow(double cfs);        // as shownFlow
    Appender& inches(double value);    // as shownInches
    Appender& integer(long long value);
    Appender& date(std::int32_t year, int month, int day);  // as isoDate
    // A text element, as svgText writes it.
    Appender& text(double x, double y, std::string_view content, std::string_view attributes = {});
    void flush();

private:
    Appender& longPiece(std::string_view piece);
    template <typename Write>
    void number(Write write);
    std::string& text_;
    char buffer_[2048];
    std::size_t used_ = 0;
};

// The opening tag of a figure of `width` by `height` pixels: its own coordinates
// in pixels, `label` for readers that cannot see it, `id` when given, and
// `attributes` written into the tag as they are.
std::string svgOpen(double width, double height, std::string_view label, std::string_view id = {},
                    std::string_view attributes = {});

// A text element at x, y with `attributes` written into its tag as they are
// (font-size="10" text-anchor="end"), its content escaped; a line of its own.
std::string svgText(double x, double y, std::string_view content, std::string_view attributes = {});

// A number as a tick label shows it: the shortest decimal, without a trailing ".0".
std::string tickLabel(double value);

// Numbers as a hydrologist writes them on a page (the tables keep every digit):
// to `decimals` decimals ("2.39", "12.9"; halves away from zero), and to `digits` significant digits
// without an exponent ("0.0123", "2.39", "1240", "12300"). No "-0".
std::string roundedText(double value, int decimals);
std::string significantText(double value, int digits);
// The whole number nearest `value`, halves away from zero, as std::llround gives
// it, for |value| below 2^62, without the library's call: the page rounds every
// number it shows.
long long roundHalfAway(double value);

// The page's numbers: flows to 3 significant digits, depths in inches and ratios
// to 2 decimals, days (and K, in days per log cycle) to 1 decimal; a negative
// value with a minus sign (U+2212).
std::string shownFlow(double cfs);
std::string shownInches(double inches);
std::string shownRatio(double ratio);
std::string shownDays(double days);

// The data of a path of many points, written short: each point rounded to 0.1 px
// and given relative to the one before (the rounding does not add up). Gathered a
// few kilobytes at a time.
class PathWriter {
public:
    PathWriter() : data_(own_) {}
    explicit PathWriter(std::string& out) : data_(out) {}  // writes onto the end of `out`
    PathWriter(const PathWriter&) = delete;
    PathWriter& operator=(const PathWriter&) = delete;
    ~PathWriter() { flush(); }
    void moveTo(double x, double y) { step('m', x, y); }
    void lineTo(double x, double y) { step('l', x, y); }
    // lineTo for each of `count` points, xs[i] and ys[i] (a daily flow: a step a day).
    void linesTo(const double* xs, const double* ys, std::size_t count);
    // A point, which a round line cap draws.
    void dot(double x, double y) {
        step('m', x, y);
        buffer_[used_++] = 'h';
        buffer_[used_++] = '0';
    }
    const std::string& data() {
        flush();
        return data_;
    }
    bool empty() const { return data_.empty() && used_ == 0; }

private:
    friend class Polyline;  // which writes its vertices by lineAt
    void step(char command, double x, double y);
    inline void lineAt(double x, double y);  // lineTo, inline in Polyline's own code
    void flush() {
        data_.append(buffer_, used_);
        used_ = 0;
    }
    std::string own_;
    std::string& data_;
    char buffer_[4096];
    std::size_t used_ = 0;
    long x_ = 0, y_ = 0;  // the point before, in tenths of a pixel
};

// A line through points from left to right, drawn with no more vertices than it
// needs: a point that lies within `tolerance` pixels (up or down) of the straight
// line between the vertices around it is left out. A recession, straight on a log
// axis, then takes a few vertices instead of one a day.
class Polyline {
public:
    Polyline(PathWriter& path, double tolerance) : path_(path), tolerance_(tolerance) {}
    Polyline(const Polyline&) = delete;
    Polyline& operator=(const Polyline&) = delete;
    ~Polyline() { finish(); }
    void point(double x, double y);
    void finish();  // the last point; the next point begins a new line

private:
    PathWriter& path_;
    double tolerance_;
    bool started_ = false, pending_ = false;
    double anchorX_ = 0, anchorY_ = 0;     // the last vertex
    double lastX_ = 0, lastY_ = 0;         // the last point, not yet a vertex
    double lowSlope_ = 0, highSlope_ = 0;  // from the vertex, the slopes that pass near every point since
};

// The logarithms that a log axis takes, kept for values that come again: a record's
// whole flows repeat (some 1,500 different flows among 36,000 days). A small table
// by the value's bits, each entry the logarithm as the axis takes it.
class AxisLogs {
public:
    AxisLogs() : entries_(kEntries) {}
    double operator()(float value) {
        const auto bits = std::bit_cast<std::uint32_t>(value);
        Entry& e = entries_[(bits * 0x9E3779B1u) >> (32 - kBits)];
        if (e.bits != bits) e = {bits, std::log2(value)};
        return e.log;
    }

private:
    static constexpr int kBits = 10;
    static constexpr std::size_t kEntries = std::size_t{1} << kBits;
    struct Entry {
        std::uint32_t bits = 0;  // of 0.0f, whose logarithm is -infinity
        float log = -INFINITY;
    };
    std::vector<Entry> entries_;
};

// Values from `low` to `high` mapped to the pixels `from` to `to`, linearly or by
// their logarithm (for `low` > 0; values at or below 0 go to `from`).
class Axis {
public:
    static Axis linear(double low, double high, double from, double to);
    static Axis logarithmic(double low, double high, double from, double to);
    // Inline: every day of a figure takes one for each axis.
    double operator()(double value) const {
        double share;
        if (log_) {
            share = value > 0.0 ? (logOf(value) - start_) * perUnit_ : 0.0;
        } else {
            share = (value - start_) * perUnit_;
        }
        return from_ + std::clamp(share, -0.05, 1.05) * (to_ - from_);
    }
    // The same, a log axis taking the logarithm from `logs`.
    double operator()(double value, AxisLogs& logs) const {
        if (!log_) return (*this)(value);
        const double share = value > 0.0 ? (logs(static_cast<float>(value)) - start_) * perUnit_ : 0.0;
        return from_ + std::clamp(share, -0.05, 1.05) * (to_ - from_);
    }
    double low() const { return low_; }
    double high() const { return high_; }
    double from() const { return from_; }  // the pixels of low and high
    double to() const { return to_; }

private:
    Axis(bool log, double low, double high, double from, double to);
    // In single precision, which is quicker and holds a pixel many times over.
    static double logOf(double value) { return std::log2(static_cast<float>(value)); }
    bool log_;
    double low_, high_, from_, to_;
    double start_, perUnit_;  // of the value or its logarithm: where the axis starts, and its share of one unit
};

// The 1-2-5 steps of a logarithmic axis: the largest step at or below `low`, the
// smallest at or above `high`, and every step between.
double stepBelow(double value);
double stepAbove(double value);
std::vector<double> logTicks(double low, double high);

// The grid lines and labels of a logarithmic axis from x `left` to `right`, the
// labels right-aligned before `left` at `fontSize`: every 1-2-5 step labelled where
// the steps lie far enough apart for the text, else every decade, else every
// second or fifth decade, so that labels never overlap.
std::string logGrid(const Axis& y, double left, double right, double fontSize);

// The grids of log axes from x `left` to `right` as logGrid writes them, kept for
// axes that come again: the figures of one record span few different ranges (some
// ten among a hundred water years). A grid's text holds until the next call.
class LogGrids {
public:
    LogGrids(double left, double right, double fontSize) : left_(left), right_(right), fontSize_(fontSize) {}
    const std::string& operator()(const Axis& y);

private:
    static constexpr std::size_t kKept = 64;  // beyond, a grid is written anew each time
    struct Grid {
        double low, high, from, to;
        std::string text;
    };
    double left_, right_, fontSize_;
    std::vector<Grid> grids_;
    std::string unkept_;
};

// About `count` ticks of a linear axis from `low` to `high`, at a step of 1, 2 or 5
// times a power of ten, with 0 among them when it lies within.
std::vector<double> linearTicks(double low, double high, int count);

// The same, reaching past the values: the first tick at or below min(low, 0) and
// the last above max(high, 0), each a quarter step or more beyond (or at 0 when
// nothing lies beyond it), so that no bar meets the end of its axis.
std::vector<double> ticksWithHeadroom(double low, double high, int count);

}  // namespace kesp
