#include "text/fields.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "text/numbers.h"

namespace kesp {

void LineWriter::append(std::string_view text) {
    // Short texts (literals, line ends) join the line in the buffer.
    while (!text.empty()) {
        const std::size_t part = std::min<std::size_t>(text.size(), kNarrow);
        std::memcpy(narrowField(static_cast<int>(part)), text.data(), part);
        text.remove_prefix(part);
    }
}

void LineWriter::append(int count, char c) {
    while (count > 0) {
        const int part = count < kNarrow ? count : kNarrow;
        std::memset(narrowField(part), c, static_cast<std::size_t>(part));
        count -= part;
    }
}

void LineWriter::flush() {
    const std::string_view held(buffer_, static_cast<std::size_t>(cursor_ - buffer_));
    cursor_ = buffer_;
    if (held.empty()) return;
    if (text_ != nullptr) {
        text_->append(held);
        return;
    }
    // Straight to the stream's buffer: one call per line, and a failure marks the
    // stream as a write of its own would.
    if (!*stream_ || stream_->rdbuf()->sputn(held.data(), static_cast<std::streamsize>(held.size())) !=
                         static_cast<std::streamsize>(held.size()))
        stream_->setstate(std::ios::badbit);
}

void putRepeated(LineWriter& w, int width, char c) {
    if (width <= LineWriter::kNarrow) {
        std::memset(w.narrowField(width), c, LineWriter::kNarrow);
    } else {
        w.append(width, c);
    }
}

namespace {

// Words that stand for a non-finite real; empty when none fits in `width` columns.
std::string_view nonFiniteWord(float value, int width) {
    if (std::isnan(value)) return width >= 3 ? "NaN" : "";
    if (value > 0) {
        if (width >= 8) return "Infinity";
        return width >= 3 ? "Inf" : "";
    }
    if (width >= 9) return "-Infinity";
    return width >= 4 ? "-Inf" : "";
}

void putRightAligned(LineWriter& w, std::string_view text, int width) {
    if (static_cast<int>(text.size()) < width) w.append(width - static_cast<int>(text.size()), ' ');
    w.append(text);
}

// The magnitude of a finite float times 10^decimals, rounded to a whole number from
// its exact value with ties to even, when that is exact in 64-bit integers (below
// 2^31 and at most 9 decimals); false otherwise.
bool scaledMagnitude(float value, int decimals, std::uint64_t& scaled) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value) & 0x7FFFFFFFu;
    if (decimals < 0 || decimals > 9 || bits >= 0x4F000000u) return false;
    // value = m * 2^e exactly, so value * 10^d = m * 10^d * 2^e.
    const std::uint32_t biased = bits >> 23;
    const std::uint64_t m = biased == 0 ? (bits & 0x7FFFFFu) : ((bits & 0x7FFFFFu) | 0x800000u);
    const int e = biased == 0 ? -149 : static_cast<int>(biased) - 150;
    const std::uint64_t product = m * POWERS_OF_TEN[decimals];
    if (e >= 0) {
        scaled = product << e;
    } else if (-e >= 64) {
        scaled = 0;  // below half of the last decimal
    } else {
        // Rounded up above the half, and at the half to the even neighbour (the
        // product is below 2^54 and the half below 2^63: the sum cannot wrap).
        const int shift = -e;
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        scaled = (product + (half - 1) + ((product >> shift) & 1)) >> shift;
    }
    return true;
}

// How a fixed-point number fills a field of `width` columns: the rules of every
// Fw.d field, worked out once for every way of writing its digits.
struct FixedShape {
    bool negative;    // a minus sign: never on a value that rounds to zero
    int wholeDigits;  // digits in front of the point; 0 when the 0 of a value below 1 has no room
    int length;       // characters in all; more than the width means asterisks
};

FixedShape fixedShape(bool negative, bool zero, bool belowOne, int wholeDigits, int decimals, int width) {
    FixedShape shape{negative && !zero, wholeDigits, 0};
    shape.length = wholeDigits + 1 + decimals + (shape.negative ? 1 : 0);
    if (shape.length > width && belowOne) {
        shape.wholeDigits = 0;
        --shape.length;
    }
    return shape;
}

// The shape of a finite value whose magnitude times 10^decimals is `scaled`.
FixedShape scaledShape(bool negative, std::uint64_t scaled, int decimals, int width) {
    const bool belowOne = scaled < POWERS_OF_TEN[decimals];
    return fixedShape(negative, scaled == 0, belowOne, belowOne ? 1 : digitCount(scaled) - decimals, decimals, width);
}

// Writes the last `count` decimal digits of `value` (leading zeros included) so
// that they end at `end`, two at a time; returns where they begin. `value` keeps
// the digits in front of them.
char* writeDigits(char* end, std::uint64_t& value, int count) {
    std::uint64_t v = value;  // a copy, which the characters written cannot alias
    for (; count >= 2; count -= 2) {
        end -= 2;
        std::memcpy(end, DIGIT_PAIRS + 2 * (v % 100), 2);
        v /= 100;
    }
    if (count == 1) {
        *--end = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    value = v;
    return end;
}

// A number of `length` characters that its writer puts ending at a given point,
// right-aligned in a field of `width` columns: in place for a narrow field, else
// through a buffer of its own. Asterisks when it is longer than the field.
template <typename Writer>
void putNumber(LineWriter& w, int width, int length, Writer write) {
    if (length > width) {
        putRepeated(w, width, '*');
    } else if (width <= LineWriter::kNarrow) {
        char* at = w.narrowField(width);
        std::memset(at, ' ', LineWriter::kNarrow);
        write(at + width);
    } else {
        char text[512];
        if (length > static_cast<int>(sizeof text)) throw std::logic_error("number too long for its buffer");
        write(text + sizeof text);
        w.append(width - length, ' ');
        w.append(std::string_view(text + sizeof text - length, static_cast<std::size_t>(length)));
    }
}

}  // namespace

void putIntegerGenerally(LineWriter& w, std::uint64_t magnitude, int digits, bool negative, int width) {
    putNumber(w, width, digits + (negative ? 1 : 0), [&](char* end) {
        std::uint64_t rest = magnitude;
        char* begin = writeDigits(end, rest, digits);
        if (negative) begin[-1] = '-';
    });
}

// The fields that fit no short way: non-finite values, 0 or more than 7 decimals,
// wide fields, values of many digits and values too long for their field.
void putFixedRealGenerally(LineWriter& w, float value, int width, int decimals) {
    if (!std::isfinite(value)) {
        const std::string_view word = nonFiniteWord(value, width);
        if (word.empty()) {
            putRepeated(w, width, '*');
        } else {
            putRightAligned(w, word, width);
        }
        return;
    }
    const bool negative = std::signbit(value);
    std::uint64_t scaled = 0;
    if (scaledMagnitude(value, decimals, scaled)) {
        const FixedShape shape = scaledShape(negative, scaled, decimals, width);
        putNumber(w, width, shape.length, [&](char* end) {
            std::uint64_t rest = scaled;
            char* begin = writeDigits(end, rest, decimals);
            *--begin = '.';
            begin = writeDigits(begin, rest, shape.wholeDigits);
            if (shape.negative) begin[-1] = '-';
        });
        return;
    }
    // Beyond 2^31 or 9 decimals: the float widened to double is exact, and to_chars
    // rounds the exact value to nearest with ties to even.
    char digits[400];
    const auto result = std::to_chars(digits, digits + sizeof digits, std::fabs(static_cast<double>(value)),
                                      std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) throw std::logic_error("real too long for its buffer");
    std::string_view number(digits, static_cast<std::size_t>(result.ptr - digits));
    const std::string_view whole = number.substr(0, number.find('.'));
    const bool zero = number.find_first_not_of("0.") == std::string_view::npos;
    const FixedShape shape = fixedShape(negative, zero, whole == "0", static_cast<int>(whole.size()), decimals, width);
    if (shape.wholeDigits == 0) number.remove_prefix(1);
    const bool point = decimals == 0;  // to_chars writes no point without decimals
    putNumber(w, width, shape.length, [&](char* end) {
        if (point) *--end = '.';
        end -= number.size();
        std::memcpy(end, number.data(), number.size());
        if (shape.negative) end[-1] = '-';
    });
}

std::string renderInteger(std::int64_t value, int width) {
    std::string field;
    LineWriter w(field);
    putInteger(w, value, width);
    w.flush();
    return field;
}

std::string renderFixedReal(float value, int width, int decimals) {
    std::string field;
    LineWriter w(field);
    putFixedReal(w, value, width, decimals);
    w.flush();
    return field;
}

std::string renderFreeFormReal(float value) {
    constexpr int kWidth = 15;
    std::string field;
    LineWriter w(field);
    if (!std::isfinite(value)) {
        putRightAligned(w, nonFiniteWord(value, kWidth), kWidth);
    } else if (value == 0.0f) {
        putRightAligned(w, "0.0000000E+00", kWidth);
    } else {
        const std::string sign = std::signbit(value) ? "-" : "";
        const double magnitude = std::fabs(static_cast<double>(value));
        // The form is chosen by the value rounded to 7 significant digits.
        char sci[48];
        const auto r7 = std::to_chars(sci, sci + sizeof sci, magnitude, std::chars_format::scientific, 6);
        const std::string_view rounded(sci, static_cast<std::size_t>(r7.ptr - sci));  // d.dddddde+XX
        const std::size_t ePos = rounded.find('e');
        int exponent = 0;
        std::from_chars(rounded.data() + ePos + (rounded[ePos + 1] == '+' ? 2 : 1), rounded.data() + rounded.size(),
                        exponent);
        if (exponent >= -1 && exponent <= 6) {
            std::string digits(1, rounded[0]);
            digits.append(rounded.substr(2, 6));  // the 7 significant digits
            std::string fixed = sign;
            if (exponent == -1) {
                fixed += "0." + digits;
            } else {
                fixed.append(digits, 0, static_cast<std::size_t>(exponent + 1));
                fixed += '.';
                fixed.append(digits, static_cast<std::size_t>(exponent + 1), std::string::npos);
            }
            putRightAligned(w, fixed, 11);
            w.append(4, ' ');
        } else {
            // Exponent form: one digit before the point and seven after it.
            char out[48];
            const auto r8 = std::to_chars(out, out + sizeof out, magnitude, std::chars_format::scientific, 7);
            std::string text = sign;
            text.append(out, r8.ptr);
            for (char& c : text)
                if (c == 'e') c = 'E';
            putRightAligned(w, text, kWidth);
        }
    }
    w.flush();
    return field;
}

}  // namespace kesp
