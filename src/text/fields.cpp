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

// How many decimal digits `value` has; one for zero. Without a branch: the bit
// length times log10(2) (1233 / 4096) is the count or one less.
int digitCount(std::uint64_t value) {
    const std::uint64_t v = value | 1;
    const int below = (std::bit_width(v) * 1233) >> 12;
    return below + (v >= POWERS_OF_TEN[below] ? 1 : 0);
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
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    std::uint64_t v = value;  // a copy, which the characters written cannot alias
    for (; count >= 2; count -= 2) {
        end -= 2;
        std::memcpy(end, kPairs + 2 * (v % 100), 2);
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

// The eight decimal digits of `value` (below 10^8, leading zeros included) as
// characters in the bytes of a word, the first digit in the lowest byte: the
// halves, quarters and eighths are split at once in lanes of the word.
std::uint64_t eightDigits(std::uint32_t value) {
    const std::uint64_t halves = (value / 10000) | (std::uint64_t{value % 10000} << 32);
    const std::uint64_t hundreds = ((halves * 10486) >> 20) & ((0x7FULL << 32) | 0x7FULL);  // x / 100 below 10^4
    const std::uint64_t quarters = hundreds | ((halves - 100 * hundreds) << 16);           // four lanes below 100
    const std::uint64_t tens = ((quarters * 103) >> 10) & (0xFULL * 0x0001000100010001ULL); // x / 10 below 100
    const std::uint64_t ones = quarters - 10 * tens;
    return (tens | (ones << 8)) + 0x3030303030303030ULL;
}

// The lowest `count` bytes of a word, `count` from 0 to 8.
constexpr std::uint64_t LOW_BYTES[9] = {0,
                                        0xFFULL,
                                        0xFFFFULL,
                                        0xFFFFFFULL,
                                        0xFFFFFFFFULL,
                                        0xFFFFFFFFFFULL,
                                        0xFFFFFFFFFFFFULL,
                                        0xFFFFFFFFFFFFFFULL,
                                        ~0ULL};
std::uint64_t lowBytes(int count) { return LOW_BYTES[count]; }

// Quick form of putInteger for the common case, an integer of at most 8 digits in
// a field of 1 to 16 columns that holds it: a few stores of whole words. False,
// with nothing written, otherwise.
bool putShortInteger(LineWriter& w, std::uint64_t magnitude, int digits, bool negative, int width) {
    if (magnitude >= 100000000 || width < 1 || width > 16 || digits + (negative ? 1 : 0) > width) return false;
    const int blanks = 8 - digits;  // leading zeros of the word, which become blanks
    std::uint64_t word = eightDigits(static_cast<std::uint32_t>(magnitude));
    word = (word & ~lowBytes(blanks)) | (0x2020202020202020ULL & lowBytes(blanks));
    char* at = w.narrowField(width);
    if (width <= 8) {
        // The last `width` of the eight characters; those cut off are blanks.
        const std::uint64_t field = word >> (8 * (8 - width));
        std::memcpy(at, &field, 8);
    } else {
        std::memset(at, ' ', 16);
        std::memcpy(at + width - 8, &word, 8);
    }
    if (negative) at[width - digits - 1] = '-';
    return true;
}

// 10^0 to 10^7, exact as doubles.
constexpr double TENS_AS_DOUBLES[8] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};

}  // namespace

FixedRealColumn::FixedRealColumn(int width, int decimals)
    : width_(width), decimals_(decimals), shortWay_(decimals >= 1 && decimals <= 7 && width >= 2 && width <= 16) {
    if (!shortWay_) return;
    scale_ = TENS_AS_DOUBLES[decimals];
    before_ = 8 - decimals;
    front_ = lowBytes(before_);
    point_ = std::uint64_t{'.'} << (8 * before_);
    back_ = ~lowBytes(before_ + 1);
}

// Quick form of putFixedReal for the common case of the tables: 1 to 7 decimals
// in a field of 2 to 16 columns that holds the value rounded to at most 8 digits,
// written with a few stores of whole words and no branch on the digits. The float
// times 10^decimals is exact as a double (24 + 17 bits of significand), and adding
// 2^52 rounds it to a whole number half to even, as the exact value asks. False,
// with nothing written, otherwise.
bool putShortFixed(LineWriter& w, float value, const FixedRealColumn& column) {
    if (!column.shortWay_) return false;
    const double product = std::fabs(static_cast<double>(value)) * column.scale_;
    if (!(product < 99999999.5)) return false;  // NaN and infinity too
    const std::uint64_t scaled = std::bit_cast<std::uint64_t>(product + 0x1p52) & ((std::uint64_t{1} << 52) - 1);
    const std::uint64_t digits = eightDigits(static_cast<std::uint32_t>(scaled));
    // The leading zeros of the eight digits become blanks, but for a 0 in front of the point.
    const int zeros = scaled == 0 ? 8 : std::countr_zero(digits ^ 0x3030303030303030ULL) / 8;
    const int blanks = std::min(zeros, column.before_ - 1);
    const bool negative = std::signbit(value) && scaled != 0;  // never a minus on a value that rounds to zero
    const int width = column.width_;
    if (9 - blanks + (negative ? 1 : 0) > width) return false;  // the 0 left out, or asterisks
    // The nine characters that end the field: the digits with the point after the
    // whole part, the leading zeros made blanks.
    std::uint64_t first8 = (digits & column.front_) | column.point_ | ((digits << 8) & column.back_);
    first8 = (first8 & ~lowBytes(blanks)) | (0x2020202020202020ULL & lowBytes(blanks));
    const char last = static_cast<char>(digits >> 56);
    char* at = w.narrowField(width);
    if (width <= 8) {
        // The last `width` of the nine characters; those cut off are blanks.
        const std::uint64_t field = (first8 >> (8 * (9 - width))) | (std::uint64_t{static_cast<unsigned char>(last)}
                                                                     << (8 * (width - 1)));
        std::memcpy(at, &field, 8);
    } else {
        std::memset(at, ' ', 16);
        std::memcpy(at + width - 9, &first8, 8);
        at[width - 1] = last;
    }
    if (negative) at[width - 9 + blanks - 1] = '-';
    return true;
}

void putInteger(LineWriter& w, std::int64_t value, int width) {
    const bool negative = value < 0;
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const int digits = digitCount(magnitude);
    if (putShortInteger(w, magnitude, digits, negative, width)) return;
    putNumber(w, width, digits + (negative ? 1 : 0), [&](char* end) {
        std::uint64_t rest = magnitude;
        char* begin = writeDigits(end, rest, digits);
        if (negative) begin[-1] = '-';
    });
}

namespace {

// The fields that fit no short way: non-finite values, 0 or more than 7 decimals,
// wide fields, values of many digits and values too long for their field.
[[gnu::noinline]] void putFixedRealGenerally(LineWriter& w, float value, int width, int decimals) {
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
    const FixedShape shape =
        fixedShape(negative, zero, whole == "0", static_cast<int>(whole.size()), decimals, width);
    if (shape.wholeDigits == 0) number.remove_prefix(1);
    const bool point = decimals == 0;  // to_chars writes no point without decimals
    putNumber(w, width, shape.length, [&](char* end) {
        if (point) *--end = '.';
        end -= number.size();
        std::memcpy(end, number.data(), number.size());
        if (shape.negative) end[-1] = '-';
    });
}

}  // namespace

void FixedRealColumn::put(LineWriter& w, float value) const {
    // The values of the tables go the short way; everything else the general one.
    if (!putShortFixed(w, value, *this)) putFixedRealGenerally(w, value, width_, decimals_);
}

void putFixedReal(LineWriter& w, float value, int width, int decimals) {
    FixedRealColumn(width, decimals).put(w, value);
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
