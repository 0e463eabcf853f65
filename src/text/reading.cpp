#include "text/reading.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "text/diagnostic.h"

namespace kesp {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The parts of a number as written: sign, mantissa digits, point, exponent.
struct NumberParts {
    bool negative = false;
    std::string_view integerDigits;
    std::string_view fractionDigits;
    bool hasPoint = false;
    bool hasExponent = false;
    std::int64_t exponent = 0;  // saturated far beyond any float's range
    std::string_view mantissa;  // the digits and the point, without the sign
};

enum class ExponentStyle {
    FreeForm,  // a letter E, D or Q with an optional sign
    Fixed,     // a letter E or D with an optional sign, or a sign alone
};

bool isExponentLetter(char c, ExponentStyle style) {
    switch (c) {
        case 'E': case 'e': case 'D': case 'd': return true;
        case 'Q': case 'q': return style == ExponentStyle::FreeForm;
        default: return false;
    }
}

std::optional<NumberParts> splitNumber(std::string_view s, ExponentStyle style) {
    NumberParts parts;
    size_t pos = 0;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) parts.negative = s[pos++] == '-';
    const size_t mantissaStart = pos;
    size_t start = pos;
    while (pos < s.size() && isDigit(s[pos])) ++pos;
    parts.integerDigits = s.substr(start, pos - start);
    if (pos < s.size() && s[pos] == '.') {
        parts.hasPoint = true;
        start = ++pos;
        while (pos < s.size() && isDigit(s[pos])) ++pos;
        parts.fractionDigits = s.substr(start, pos - start);
    }
    if (parts.integerDigits.empty() && parts.fractionDigits.empty()) return std::nullopt;
    parts.mantissa = s.substr(mantissaStart, pos - mantissaStart);
    if (pos == s.size()) return parts;
    parts.hasExponent = true;
    bool letter = isExponentLetter(s[pos], style);
    bool signOnly = style == ExponentStyle::Fixed && (s[pos] == '+' || s[pos] == '-');
    if (!letter && !signOnly) return std::nullopt;
    if (letter) ++pos;
    bool negativeExponent = false;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) negativeExponent = s[pos++] == '-';
    if (pos == s.size()) return std::nullopt;
    std::int64_t exponent = 0;
    for (; pos < s.size(); ++pos) {
        if (!isDigit(s[pos])) return std::nullopt;
        if (exponent < 100'000'000) exponent = exponent * 10 + (s[pos] - '0');
    }
    parts.exponent = negativeExponent ? -exponent : exponent;
    return parts;
}

// The nearest float to the value of the parts, with `impliedDecimals` applied when
// no point was written; nullopt when it lies beyond the float range. A value too
// small for a float becomes zero of its sign.
std::optional<float> toFloat(const NumberParts& parts, int impliedDecimals) {
    float zero = parts.negative ? -0.0f : 0.0f;
    if (!parts.hasExponent && (parts.hasPoint || impliedDecimals == 0)) {
        // Plain digits with at most a point: converted as they stand.
        float value = 0.0f;
        auto result = std::from_chars(parts.mantissa.data(), parts.mantissa.data() + parts.mantissa.size(), value);
        if (result.ec == std::errc::result_out_of_range) {
            if (parts.integerDigits.find_first_not_of('0') == std::string_view::npos) return zero;
            return std::nullopt;
        }
        if (result.ec != std::errc() || result.ptr != parts.mantissa.data() + parts.mantissa.size())
            return std::nullopt;
        return parts.negative ? -value : value;
    }
    std::string digits;
    digits.reserve(parts.integerDigits.size() + parts.fractionDigits.size() + 24);
    digits.append(parts.integerDigits);
    digits.append(parts.fractionDigits);
    std::int64_t exponent = parts.exponent - static_cast<std::int64_t>(parts.fractionDigits.size());
    if (!parts.hasPoint) exponent -= impliedDecimals;
    size_t firstNonZero = digits.find_first_not_of('0');
    if (firstNonZero == std::string::npos) return zero;
    digits.erase(0, firstNonZero);
    // Decimal position of the leading digit, to tell underflow from overflow.
    std::int64_t magnitude = exponent + static_cast<std::int64_t>(digits.size()) - 1;
    if (magnitude > 60) return std::nullopt;
    if (magnitude < -60) return zero;
    digits += 'e';
    char exponentText[24];
    auto written = std::to_chars(exponentText, exponentText + sizeof exponentText, exponent);
    digits.append(exponentText, written.ptr);
    float value = 0.0f;
    auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        if (magnitude < 0) return zero;
        return std::nullopt;
    }
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) return std::nullopt;
    return parts.negative ? -value : value;
}

}  // namespace

bool textEquals(std::string_view a, std::string_view b) {
    if (a.size() < b.size()) std::swap(a, b);
    if (a.substr(0, b.size()) != b) return false;
    return a.find_first_not_of(' ', b.size()) == std::string_view::npos;
}

std::int32_t truncateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

std::optional<float> parseFreeFormReal(std::string_view text) {
    float plain = 0.0f;
    if (parsePlainDecimal(text, plain)) return plain;
    auto parts = splitNumber(text, ExponentStyle::FreeForm);
    if (!parts) return std::nullopt;
    return toFloat(*parts, 0);
}

std::optional<std::int32_t> parseFreeFormInteger(std::string_view text) {
    std::int32_t plain = 0;
    if (parsePlainWholeNumber(text, plain)) return plain;
    auto parts = splitNumber(text, ExponentStyle::FreeForm);
    if (!parts) return std::nullopt;
    if (!parts->hasPoint && !parts->hasExponent) {
        std::int64_t value = 0;
        for (char c : parts->integerDigits) {
            value = value * 10 + (c - '0');
            if (value > 2147483648LL) return std::nullopt;
        }
        if (parts->negative) value = -value;
        if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
        return static_cast<std::int32_t>(value);
    }
    auto real = toFloat(*parts, 0);
    if (!real) return std::nullopt;
    return truncateToInt(*real);
}

std::optional<float> parseFixedReal(std::string_view field, int impliedDecimals) {
    std::string compact;
    compact.reserve(field.size());
    for (char c : field)
        if (c != ' ') compact += c;
    if (compact.empty() || compact == "+" || compact == "-") return 0.0f;
    auto parts = splitNumber(compact, ExponentStyle::Fixed);
    if (!parts) return std::nullopt;
    return toFloat(*parts, impliedDecimals);
}

// Puts converted values into targets; the one place that knows their layout.
class TargetWriter {
public:
    static void setText(Target& t, std::string_view value) {
        std::string& text = *t.text_;
        if (text.size() != t.length_) text.resize(t.length_);
        const size_t n = std::min(value.size(), t.length_);
        char* out = text.data();
        for (size_t i = 0; i < n; ++i) out[i] = value[i];
        for (size_t i = n; i < t.length_; ++i) out[i] = ' ';
        t.assigned_ = true;
    }
    // Fields of a fixed-layout read: A takes as many characters as the target has.
    static std::size_t textLength(const Target& t) { return t.length_; }
    static bool isText(const Target& t) { return t.kind_ == Target::Kind::Text; }
    static bool isInteger(const Target& t) { return t.kind_ == Target::Kind::Integer; }
    static void setInteger(Target& t, std::int32_t v) {
        *t.integer_ = v;
        t.assigned_ = true;
    }
    static void setReal(Target& t, float v) {
        *t.real_ = v;
        t.assigned_ = true;
    }
    // Converts one free-form value for the target; false when it is not valid for it.
    static bool setFreeFormValue(Target& t, std::string_view value, bool quoted) {
        if (isText(t)) {
            setText(t, value);
            return true;
        }
        if (quoted) return false;
        if (isInteger(t)) {
            auto v = parseFreeFormInteger(value);
            if (!v) return false;
            setInteger(t, *v);
            return true;
        }
        auto v = parseFreeFormReal(value);
        if (!v) return false;
        setReal(t, *v);
        return true;
    }

};

namespace {

ReadResult endOfFile(LineSource& source, AtEndOfFile atEnd) {
    if (atEnd == AtEndOfFile::Report) return ReadResult::EndOfFile;
    throw InputError(InputError::Kind::EndOfFile, source.name(), source.lineNumber() + 1, "");
}

[[noreturn]] void invalidValue(const LineSource& source, std::string_view value) {
    throw InputError(InputError::Kind::InvalidNumber, source.name(), source.lineNumber(), quoted(value));
}

// The characters of a line that a fixed-layout read of `targets` looks at.
std::size_t fixedLayoutWidth(const Layout& layout, std::span<Target> targets) {
    std::size_t width = 0;
    std::size_t next = 0;
    for (const Descriptor& d : layout.descriptors()) {
        if (!d.takesItem() || next == targets.size()) continue;
        width += d.width == 0 ? TargetWriter::textLength(targets[next]) : static_cast<std::size_t>(d.width);
        ++next;
    }
    return width;
}

}  // namespace

ReadResult readFixedLayout(LineSource& source, const Layout& layout, std::span<Target> targets, AtEndOfFile atEnd) {
    std::string_view line;
    if (!source.nextLine(line, fixedLayoutWidth(layout, targets))) return endOfFile(source, atEnd);
    size_t pos = 0;
    // The next `count` characters of the line, blank-padded beyond its end.
    auto take = [&](size_t count) {
        std::string field;
        if (pos < line.size()) field.assign(line.substr(pos, count));
        field.resize(count, ' ');
        pos += count;
        return field;
    };
    size_t next = 0;
    for (const Descriptor& d : layout.descriptors()) {
        if (!d.takesItem()) continue;
        if (next == targets.size()) break;
        Target& target = targets[next++];
        if (d.kind == Descriptor::Kind::Text) {
            if (!TargetWriter::isText(target)) throw std::logic_error("text field read into a number");
            size_t length = TargetWriter::textLength(target);
            if (d.width == 0) {
                TargetWriter::setText(target, take(length));
            } else {
                std::string field = take(d.width);
                TargetWriter::setText(target, static_cast<size_t>(d.width) > length
                                                  ? std::string_view(field).substr(d.width - length)
                                                  : std::string_view(field));
            }
        } else if (d.kind == Descriptor::Kind::Real) {
            if (TargetWriter::isText(target) || TargetWriter::isInteger(target))
                throw std::logic_error("real field read into another kind of target");
            std::string field;
            if (pos < line.size()) {
                std::string_view rest = line.substr(pos, d.width);
                size_t comma = rest.find(',');
                if (comma != std::string_view::npos) {
                    field.assign(rest.substr(0, comma));  // a comma ends the field early
                    pos += comma + 1;
                } else {
                    field.assign(rest);
                    pos += d.width;
                }
            } else {
                pos += d.width;
            }
            auto value = parseFixedReal(field, d.decimals);
            if (!value) invalidValue(source, field);
            TargetWriter::setReal(target, *value);
        } else {
            throw std::logic_error("descriptor not used on input");
        }
    }
    return ReadResult::Done;
}

namespace {

// What each character is to a free-form read.
enum CharacterClass : unsigned char { kOther, kStar, kBlank, kComma, kSlash };

struct CharacterClasses {
    CharacterClass of[256] = {};
    constexpr explicit CharacterClasses(FreeFormSeparators separators) {
        of[static_cast<unsigned char>('*')] = kStar;
        of[static_cast<unsigned char>(' ')] = kBlank;
        of[static_cast<unsigned char>(',')] = kComma;
        of[static_cast<unsigned char>('/')] = kSlash;
        const bool dataLine = separators == FreeFormSeparators::DataLine;
        of[static_cast<unsigned char>('\t')] = dataLine ? kComma : kBlank;
        if (dataLine) of[static_cast<unsigned char>('-')] = kComma;
    }
    CharacterClass operator()(char c) const { return of[static_cast<unsigned char>(c)]; }
};
constexpr CharacterClasses kStandardClasses(FreeFormSeparators::Standard);
constexpr CharacterClasses kDataLineClasses(FreeFormSeparators::DataLine);

// Reads the value in quotes that begins at `pos` (at the quote) into `value`; a
// doubled quote inside stands for one. Returns the position after the closing quote.
size_t readQuoted(std::string_view line, size_t pos, std::string& value) {
    const char quote = line[pos++];
    value.clear();
    while (pos < line.size()) {
        if (line[pos] == quote) {
            if (pos + 1 < line.size() && line[pos + 1] == quote) {
                value += quote;
                pos += 2;
                continue;
            }
            return pos + 1;
        }
        value += line[pos++];
    }
    return pos;
}

}  // namespace

ReadResult readFreeForm(LineSource& source, std::span<Target> targets, AtEndOfFile atEnd,
                        FreeFormSeparators separators) {
    const CharacterClasses& classOf =
        separators == FreeFormSeparators::DataLine ? kDataLineClasses : kStandardClasses;
    std::string_view line;
    auto nextLine = [&] {
        if (!source.nextLine(line)) return false;
        if (source.lastLineCut())
            throw InputError(InputError::Kind::LineTooLong, source.name(), source.lineNumber(), "");
        return true;
    };
    if (!nextLine()) return endOfFile(source, atEnd);
    const char* p = line.data();
    const char* end = p + line.size();
    size_t next = 0;
    bool separatorPending = false;  // a value was read and its separator not yet met
    std::string quoted;
    while (next < targets.size()) {
        while (p < end && classOf(*p) == kBlank) ++p;
        if (p == end) {
            // The end of a line ends a value; reading goes on with the next line.
            if (!nextLine()) return endOfFile(source, atEnd);
            p = line.data();
            end = p + line.size();
            separatorPending = false;
            continue;
        }
        const CharacterClass kind = classOf(*p);
        if (kind == kComma) {
            ++p;
            if (separatorPending) {
                separatorPending = false;
            } else {
                ++next;  // a null value: the target keeps what it held
            }
            continue;
        }
        if (kind == kSlash) return ReadResult::Done;

        std::string_view value;
        bool isQuoted = false;
        std::int64_t repeat = 1;
        if (*p == '\'' || *p == '"') {
            p = line.data() + readQuoted(line, static_cast<size_t>(p - line.data()), quoted);
            value = quoted;
            isQuoted = true;
        } else {
            const char* start = p;
            unsigned star = 0;  // kStar is 1 and kOther 0: any star in the value sets it
            while (p < end) {
                const unsigned k = classOf(*p);
                if (k > kStar) break;
                star |= k;
                ++p;
            }
            value = std::string_view(start, static_cast<size_t>(p - start));
            // A repetition r*v or r*: digits and a star in front of the value.
            if (star && isDigit(value[0])) {
                size_t digits = 1;
                while (digits < value.size() && isDigit(value[digits])) ++digits;
                if (digits < value.size() && value[digits] == '*') {
                    repeat = 0;
                    for (size_t i = 0; i < digits && repeat <= 1'000'000'000; ++i) repeat = repeat * 10 + (value[i] - '0');
                    if (repeat == 0) invalidValue(source, value.substr(0, digits + 1));
                    value.remove_prefix(digits + 1);
                    if (value.empty()) {
                        const std::int64_t left = static_cast<std::int64_t>(targets.size() - next);
                        next += static_cast<size_t>(std::min(repeat, left));
                        separatorPending = true;
                        continue;
                    }
                    if (value[0] == '\'' || value[0] == '"') {
                        p = line.data() + readQuoted(line, static_cast<size_t>(start + digits + 1 - line.data()), quoted);
                        value = quoted;
                        isQuoted = true;
                    }
                }
            }
        }
        for (std::int64_t k = 0; k < repeat && next < targets.size(); ++k) {
            if (!TargetWriter::setFreeFormValue(targets[next], value, isQuoted)) invalidValue(source, value);
            ++next;
        }
        separatorPending = true;
    }
    return ReadResult::Done;
}

}  // namespace kesp
