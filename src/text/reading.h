// Reading answers and input lines: fixed-layout reads, free-form reads and the
// blank-padded text comparison. Input lines may end in CR LF or a bare LF.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "text/layout.h"

namespace kesp {

// An input failure that ends the run at once: the end of a source where a line
// was needed, or a value that is not a valid number.
class InputError : public std::runtime_error {
public:
    enum class Kind { EndOfFile, InvalidNumber, CannotOpen };
    InputError(Kind kind, std::string source, int line, std::string detail);

    Kind kind() const { return kind_; }
    const std::string& source() const { return source_; }
    int line() const { return line_; }

private:
    Kind kind_;
    std::string source_;
    int line_;
};

// A source of input lines: a stream (the console or a file), or one line of text
// held in memory. Knows its name and the number of the last line taken, for
// diagnostics.
class LineSource {
public:
    LineSource(std::istream& in, std::string name);
    // A source whose only line is `text`, reported as line `lineNumber` of `name`.
    LineSource(std::string_view text, std::string name, int lineNumber);
    // A source of the lines of a file, read in large blocks (not for the console,
    // where a line must be taken as soon as it is typed).
    static LineSource ofFile(std::istream& file, std::string name);

    // Makes a source of one line held in memory hold `text` as line `lineNumber`.
    void resetText(std::string_view text, int lineNumber);

    // Takes the next line (without its line end); false when none is left.
    bool nextLine(std::string_view& line);

    const std::string& name() const { return name_; }
    int lineNumber() const { return lineNumber_; }

private:
    enum class Mode { Stream, File, SingleLine };
    bool refill();
    LineSource(Mode mode, std::string name) : mode_(mode), name_(std::move(name)) {}

    Mode mode_;
    std::istream* in_ = nullptr;
    std::string buffer_;           // the last line of a stream
    std::unique_ptr<char[]> block_;  // the part of a file read but not yet taken
    std::size_t capacity_ = 0;
    std::size_t filled_ = 0;         // characters of the file in block_
    std::size_t offset_ = 0;         // where its next line begins in block_
    bool fileEnded_ = false;
    std::string_view text_;        // the single line
    bool textTaken_ = false;
    std::string name_;
    int lineNumber_ = 0;
};

// Where a read puts a value: a text of fixed length, an integer or a real.
// `assigned` tells whether the read gave it a value (a null value leaves it).
class Target {
public:
    Target(std::string& text, std::size_t length) : kind_(Kind::Text), text_(&text), length_(length) {}
    Target(std::int32_t& value) : kind_(Kind::Integer), integer_(&value) {}
    Target(float& value) : kind_(Kind::Real), real_(&value) {}

    bool assigned() const { return assigned_; }

private:
    friend class TargetWriter;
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

ReadResult readFixedLayout(LineSource& source, const Layout& layout, std::span<Target> targets,
                           AtEndOfFile atEnd = AtEndOfFile::Fatal);
ReadResult readFreeForm(LineSource& source, std::span<Target> targets, AtEndOfFile atEnd = AtEndOfFile::Fatal,
                        FreeFormSeparators separators = FreeFormSeparators::Standard);

// Equal after the shorter text is padded with blanks; case-sensitive.
bool textEquals(std::string_view a, std::string_view b);

// Number conversions shared by both readers; nullopt for a value that is not a
// valid number or lies beyond the range of its type.
// A real of free-form input: sign, digits with at most one point, exponent E, D or Q.
std::optional<float> parseFreeFormReal(std::string_view text);
// An integer of free-form input; a value with a point or an exponent is cut toward zero.
std::optional<std::int32_t> parseFreeFormInteger(std::string_view text);
// A field of an Fw.d read, blanks included.
std::optional<float> parseFixedReal(std::string_view field, int impliedDecimals);

// The quick forms of the two free-form conversions, for numbers as they are
// usually written; false for anything else, which the conversions above take.
// Up to 9 plain digits: a whole number well inside the 32-bit range, as years,
// months and days are written.
inline bool parsePlainWholeNumber(std::string_view text, std::int32_t& value) {
    if (text.empty() || text.size() > 9) return false;
    std::int32_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

// A real as flows are usually written: digits with at most one point, at most 7
// digits and 10 decimals. The digits and the power of ten are then exact floats,
// so one division rounds correctly.
inline bool parsePlainDecimal(std::string_view text, float& value) {
    static constexpr float kPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    if (text.empty() || text.size() > 8) return false;
    std::uint32_t digits = 0;
    int count = 0;
    int decimals = -1;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digits = digits * 10 + static_cast<std::uint32_t>(c - '0');
            ++count;
            if (decimals >= 0) ++decimals;
        } else if (c == '.' && decimals < 0) {
            decimals = 0;
        } else {
            return false;
        }
    }
    if (count == 0 || count > 7) return false;
    value = static_cast<float>(digits) / kPowersOfTen[decimals < 0 ? 0 : decimals];
    return true;
}

// A real cut toward zero to a whole number, saturating at the 32-bit bounds.
std::int32_t truncateToInt(double value);

}  // namespace kesp
