// Building output lines: free-form lines (console messages, file headings) and
// fixed-layout lines (table rows, the summary line). Every line ends in CR LF.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "text/fields.h"
#include "text/layout.h"

namespace kesp {

inline constexpr int FREE_FORM_LINE_WIDTH = 80;
inline constexpr std::string_view LINE_END = "\r\n";

// One item of a write statement: a text (all its characters count, trailing
// blanks included), a 32-bit integer or a single-precision real.
class Item {
public:
    enum class Kind { Text, Integer, Real };

    Item(std::string_view text) : kind_(Kind::Text), text_(text) {}
    Item(const char* text) : kind_(Kind::Text), text_(text) {}
    Item(const std::string& text) : kind_(Kind::Text), text_(text) {}
    Item(std::int32_t value) : kind_(Kind::Integer), integer_(value) {}
    Item(float value) : kind_(Kind::Real), real_(value) {}
    Item(double) = delete;  // every real written is a float: convert explicitly

    Kind kind() const { return kind_; }
    std::string_view text() const { return text_; }
    std::int32_t integer() const { return integer_; }
    float real() const { return real_; }

private:
    Kind kind_;
    std::string_view text_;
    std::int32_t integer_ = 0;
    float real_ = 0.0f;
};

// The lines (each ending in CR LF) of one free-form statement.
std::string freeFormText(std::initializer_list<Item> items);
// The line (ending in CR LF) of one fixed-layout statement.
std::string fixedLayoutText(const Layout& layout, std::initializer_list<Item> items);
// The same line added at the end of `text`, for tables of many rows.
void appendFixedLayout(std::string& text, const Layout& layout, std::initializer_list<Item> items);

void writeFreeForm(std::ostream& out, std::initializer_list<Item> items);

void writeFixedLayout(std::ostream& out, const Layout& layout, std::initializer_list<Item> items);

// The lines of a table of one layout written to a stream: gathered in the writer's
// buffer and handed on a block at a time rather than line by line.
// Its real columns are worked out once, for all the rows.
class FixedLayoutRows {
public:
    FixedLayoutRows(std::ostream& out, const Layout& layout);
    void add(std::initializer_list<Item> items);
    // Hands on what is gathered; to be called after the last row.
    void finish() { writer_.flush(); }

private:
    LineWriter writer_;
    const Layout& layout_;
    std::vector<FixedRealColumn> columns_;  // one for each descriptor, used for the reals
};

}  // namespace kesp
