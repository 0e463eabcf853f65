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
// Each has a scanning form that reads such a number at the start of [p, end) and
// gives the end of what it read, or nullptr when no such number is there.

// Up to 9 plain digits: a whole number well inside the 32-bit range, as years,
// months and days are written.
inline const char* scanPlainWholeNumber(const char* p, const char* end, std::int32_t& value) {
    const char* const start = p;
    std::uint32_t v = 0;  // a tenth digit may wrap it; such a number is refused
    for (; p < end && p - start < 10; ++p) {
        const unsigned digit = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
        if (digit > 9) break;
        v = v * 10 + digit;
    }
    if (p == start || p - start > 9) return nullptr;
    value = static_cast<std::int32_t>(v);
    return p;
}

inline bool parsePlainWholeNumber(std::string_view text, std::int32_t& value) {
    const char* end = text.data() + text.size();
    return scanPlainWholeNumber(text.data(), end, value) == end && !text.empty();
}

// A real as flows are usually written: digits with at most one point, at most 7
// digits and 8 characters. The digits and the power of ten are then exact floats,
// so one division rounds correctly.
inline const char* scanPlainDecimal(const char* p, const char* end, float& value) {
    static constexpr float kPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f};
    const char* const start = p;
    const char* const limit = end - p > 9 ? p + 9 : end;  // a ninth character refuses the number
    std::uint32_t digits = 0;
    auto takeDigits = [&] {
        for (; p < limit; ++p) {
            const unsigned digit = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
            if (digit > 9) break;
            digits = digits * 10 + digit;
        }
    };
    takeDigits();
    const char* point = nullptr;
    if (p < limit && *p == '.') {
        point = p++;
        takeDigits();
    }
    const long length = p - start;
    const long count = point != nullptr ? length - 1 : length;
    if (count == 0 || count > 7 || length > 8) return nullptr;
    value = static_cast<float>(digits) / kPowersOfTen[point != nullptr ? p - point - 1 : 0];
    return p;
}

inline bool parsePlainDecimal(std::string_view text, float& value) {
    const char* end = text.data() + text.size();
    return scanPlainDecimal(text.data(), end, value) == end && !text.empty();
}

// A real cut toward zero to a whole number, saturating at the 32-bit bounds.
std::int32_t truncateToInt(double value);

}  // namespace kesp
