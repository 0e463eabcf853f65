// Reading answers and input lines: fixed-layout reads, free-form reads and the
// blank-padded text comparison.
#pragma once

#include <cstdint>
#include <cstring>
#include <istream>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "text/input_error.h"
#include "text/layout.h"
#include "text/numbers.h"
#include "text/line_source.h"

namespace kesp {

// Where a read puts a value: a text of fixed length, an integer or a real.
// `assigned` tells whether the read gave it a value (a null value leaves it).
class Target {
public:
    Target(std::string& text, std::size_t length) : kind_(Kind::Text), text_(&text), length_(length) {}
    Target(std::int32_t& value) : kind_(Kind::Integer), integer_(&value) {}
    Target(float& value) : kind_(Kind::Real), real_(&value) {}

    bool assigned() const { return assigned_; }

    // For the readers: the kind, and the value put in place.
    bool isText() const { return kind_ == Kind::Text; }
    bool isInteger() const { return kind_ == Kind::Integer; }
    std::size_t textLength() const { return length_; }
    // The value left-aligned, blank-padded or cut to the length.
    void setText(std::string_view value);
    void setReal(float value) {
        *real_ = value;
        assigned_ = true;
    }
    // One free-form value converted for the target; false when it is not valid for it.
    bool setFreeFormValue(std::string_view value, bool quoted);

private:
    enum class Kind { Text, Integer, Real };
    Kind kind_;
    std::string* text_ = nullptr;
    std::size_t length_ = 0;
    std::int32_t* integer_ = nullptr;
    float* real_ = nullptr;
    bool assigned_ = false;
};

// What a read does when its source has no line left.
enum class AtEndOfFile { Fatal, Report };
enum class ReadResult { Done, EndOfFile };

// The characters that separate free-form values. Standard: blanks and tabs
// between values, commas, and a slash that ends the statement. DataLine, for the
// lines of a daily-values file: every tab and every hyphen counts as a comma, so
// that a date 1991-10-01 gives three values and two tabs in a row a null value.
enum class FreeFormSeparators { Standard, DataLine };
// The characters that count as a comma in a data line.
inline constexpr std::string_view DATA_LINE_COMMAS = "\t-,";

ReadResult readFixedLayout(LineSource& source, const Layout& layout, std::span<Target> targets,
                           AtEndOfFile atEnd = AtEndOfFile::Fatal);
ReadResult readFreeForm(LineSource& source, std::span<Target> targets, AtEndOfFile atEnd = AtEndOfFile::Fatal,
                        FreeFormSeparators separators = FreeFormSeparators::Standard);

// Equal after the shorter text is padded with blanks; case-sensitive.
bool textEquals(std::string_view a, std::string_view b);

}  // namespace kesp
