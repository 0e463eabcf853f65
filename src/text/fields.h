// The number fields of output lines: every integer and real written in columns of
// its own, right-aligned, or asterisks when it does not fit; and the line writer
// they are built in.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

#include "text/numbers.h"

namespace kesp {

// Builds a line in a buffer of its own and hands it, when full or done, to a text
// or a stream. A field of at most kNarrow columns goes in place with copies of a
// fixed size, which the compiler makes a few moves.
class LineWriter {
public:
    static constexpr int kNarrow = 32;

    explicit LineWriter(std::string& text) : text_(&text) {}
    explicit LineWriter(std::ostream& stream) : stream_(&stream) {}
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // Where the next field of `width` <= kNarrow columns begins. kNarrow characters
    // may be written there; those beyond the field are overwritten by what follows.
    char* narrowField(int width) { return field(width, kNarrow); }
    // Where a field of `width` <= kWide columns begins, with room for kNarrow more
    // characters after it, as for the narrow fields: a table row written in place.
    static constexpr int kWide = 1024;
    char* wideField(int width) { return field(width, width + kNarrow); }
    void append(std::string_view text);
    void append(int count, char c);
    // Hands what the buffer holds on; to be called when the line is done.
    void flush();

private:
    char* field(int width, int room) {
        if (cursor_ + room > buffer_ + sizeof buffer_) flush();
        char* at = cursor_;
        cursor_ += width;
        return at;
    }

    char buffer_[2048];
    char* cursor_ = buffer_;
    std::string* text_ = nullptr;
    std::ostream* stream_ = nullptr;
};

// `Iw`: the integer right-aligned in `width` columns.
inline void putInteger(LineWriter& w, std::int64_t value, int width);
// `Fw.d`: the real rounded to `decimals` decimals from its exact value (ties to
// even) in `width` columns.
inline void putFixedReal(LineWriter& w, float value, int width, int decimals);

// An `Fw.d` field with what the short way of its values needs worked out once,
// for the columns of a table: put(w, value) writes what putFixedReal writes.
class FixedRealColumn {
public:
    constexpr FixedRealColumn(int width, int decimals);
    void put(LineWriter& w, float value) const;

    // The short way alone: false, with nothing written, for a value it does not
    // take (the tests hold it to the general way).
    bool putShortWay(LineWriter& w, float value) const;
    // The same at `at`, where 16 characters may be written: the field, and beyond
    // it characters that what follows overwrites.
    bool writeShortWay(char* at, float value) const;
    int width() const { return width_; }
    int decimals() const { return decimals_; }

private:
    int width_;
    int decimals_;
    bool shortWay_;     // 1 to 7 decimals in 2 to 16 columns: the short way may take a value
    double scale_ = 1;  // 10^decimals
    int before_ = 0;    // the characters of the eight digits in front of the point
    std::uint64_t front_ = 0, point_ = 0, back_ = 0;  // masks and the point, for inserting it
};

// `width` copies of `c`.
void putRepeated(LineWriter& w, int width, char c);

// The same fields as texts of their own (renderFixedReal: for the tests and the
// fuzz targets, which compare fields), and the 15 columns of a real in a free-form
// line.
std::string renderInteger(std::int64_t value, int width);
std::string renderFixedReal(float value, int width, int decimals);
std::string renderFreeFormReal(float value);

}  // namespace kesp

// The short ways of the number fields, inline so that the tables' widths and
// decimals fold into them.
#include "text/fields_short.h"
