#include "text/render.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace kesp {

namespace {

void appendRightAligned(std::string& out, std::string_view text, int width) {
    if (static_cast<int>(text.size()) < width) out.append(width - text.size(), ' ');
    out.append(text);
}

std::string rightAligned(std::string_view text, int width) {
    std::string field;
    appendRightAligned(field, text, width);
    return field;
}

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

// The magnitude of a finite float times 10^decimals, rounded to a whole number from
// its exact value with ties to even, when that is exact in 64-bit integers (below
// 2^31 and at most 9 decimals); false otherwise.
constexpr std::uint64_t kPowersOfTen[] = {1ULL,
                                          10ULL,
                                          100ULL,
                                          1000ULL,
                                          10000ULL,
                                          100000ULL,
                                          1000000ULL,
                                          10000000ULL,
                                          100000000ULL,
                                          1000000000ULL,
                                          10000000000ULL,
                                          100000000000ULL,
                                          1000000000000ULL,
                                          10000000000000ULL,
                                          100000000000000ULL,
                                          1000000000000000ULL,
                                          10000000000000000ULL,
                                          100000000000000000ULL,
                                          1000000000000000000ULL,
                                          10000000000000000000ULL};

bool scaledMagnitude(float value, int decimals, std::uint64_t& scaled) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value) & 0x7FFFFFFFu;
    if (decimals < 0 || decimals > 9 || bits >= 0x4F000000u) return false;
    // value = m * 2^e exactly, so value * 10^d = m * 10^d * 2^e.
    const std::uint32_t biased = bits >> 23;
    const std::uint64_t m = biased == 0 ? (bits & 0x7FFFFFu) : ((bits & 0x7FFFFFu) | 0x800000u);
    const int e = biased == 0 ? -149 : static_cast<int>(biased) - 150;
    const std::uint64_t product = m * kPowersOfTen[decimals];
    if (e >= 0) {
        scaled = product << e;
    } else if (-e >= 64) {
        scaled = 0;  // below half of the last decimal
    } else {
        const int shift = -e;
        std::uint64_t q = product >> shift;
        const std::uint64_t rest = product & ((std::uint64_t{1} << shift) - 1);
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        // Rounded up above the half, and at the half to the even neighbour.
        q += static_cast<std::uint64_t>(rest > half) | (static_cast<std::uint64_t>(rest == half) & q);
        scaled = q;
    }
    return true;
}

// Builds a line in a buffer of its own and hands it to a string in large parts.
// A field of at most kNarrow columns goes in place with copies of a fixed size,
// which the compiler makes a few moves; anything wider by the string's append.
class LineWriter {
public:
    static constexpr int kNarrow = 32;

    explicit LineWriter(std::string& out) : out_(out) {}
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // Where the next field of `width` <= kNarrow columns begins. kNarrow characters
    // may be written there; those beyond the field are overwritten by what follows.
    char* narrowField(int width) {
        if (cursor_ + kNarrow > buffer_ + sizeof buffer_) flush();
        char* at = cursor_;
        cursor_ += width;
        return at;
    }
    void append(std::string_view text) {
        flush();
        out_.append(text);
    }
    void append(int count, char c) {
        flush();
        out_.append(static_cast<size_t>(count), c);
    }
    // Hands what the buffer holds to the string; to be called when the line is done.
    void flush() {
        out_.append(buffer_, static_cast<size_t>(cursor_ - buffer_));
        cursor_ = buffer_;
    }

private:
    char buffer_[256];
    char* cursor_ = buffer_;
    std::string& out_;
};

void putRepeated(LineWriter& w, int width, char c) {
    if (width <= LineWriter::kNarrow) {
        std::memset(w.narrowField(width), c, LineWriter::kNarrow);
    } else {
        w.append(width, c);
    }
}

// How many decimal digits `value` has; one for zero.
int digitCount(std::uint64_t value) {
    int count = 1;
    while (count < 20 && value >= kPowersOfTen[count]) ++count;
    return count;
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
        w.append(std::string_view(text + sizeof text - length, static_cast<size_t>(length)));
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

// The lowest `count` bytes of a word (all of them from 8 on).
std::uint64_t lowBytes(int count) { return count >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * count)) - 1; }

// How many digits a number below 10^8 has; one for zero. Without a branch: the
// bit length times log10(2) (1233 / 4096) is the count or one less.
int shortDigitCount(std::uint32_t value) {
    const std::uint32_t v = value | 1;
    const int below = (std::bit_width(v) * 1233) >> 12;
    return below + (v >= kPowersOfTen[below] ? 1 : 0);
}

// An integer of at most 8 digits in a field of 1 to 16 columns, the common case,
// written like the short reals below; false, with nothing written, otherwise.
bool putShortInteger(LineWriter& w, std::uint64_t magnitude, bool negative, int width) {
    if (magnitude >= 100000000 || width < 1 || width > 16) return false;
    const int allDigits = shortDigitCount(static_cast<std::uint32_t>(magnitude));
    if (allDigits + (negative ? 1 : 0) > width) return false;
    const int blanks = 8 - allDigits;  // leading zeros of the word, which become blanks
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
    if (negative) at[width - allDigits - 1] = '-';
    return true;
}

void putInteger(LineWriter& w, std::int64_t value, int width) {
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    if (putShortInteger(w, magnitude, value < 0, width)) return;
    const int digits = digitCount(magnitude);
    putNumber(w, width, digits + (value < 0 ? 1 : 0), [&](char* end) {
        std::uint64_t rest = magnitude;
        char* begin = writeDigits(end, rest, digits);
        if (value < 0) begin[-1] = '-';
    });
}

// A real of at most 8 digits with 1 to 7 decimals in a field of 2 to 16 columns,
// the common case of the tables, written with a few stores of whole words and no
// branch on its digits. `scaled` is its magnitude times 10^decimals. False, with
// nothing written, when the number is not of that kind or does not fit the field.
bool putShortFixed(LineWriter& w, std::uint64_t scaled, bool negative, int width, int decimals) {
    if (scaled >= 100000000 || decimals < 1 || decimals > 7 || width < 2 || width > 16) return false;
    const int allDigits = shortDigitCount(static_cast<std::uint32_t>(scaled));
    const int wholeDigits = allDigits > decimals ? allDigits - decimals : 1;
    const int before = 8 - decimals;          // characters of the word in front of the point
    int blanks = before - wholeDigits;        // its leading zeros, which become blanks
    int length = wholeDigits + 1 + decimals + (negative ? 1 : 0);
    if (length > width && allDigits <= decimals) {
        // Without room for it, the 0 in front of the point of a value below 1 is left out.
        --length;
        ++blanks;
    }
    if (length > width) return false;
    // The nine characters that end the field: the digits with the point after the
    // whole part, the leading zeros made blanks.
    const std::uint64_t digits = eightDigits(static_cast<std::uint32_t>(scaled));
    std::uint64_t first8 = (digits & lowBytes(before)) | (std::uint64_t{'.'} << (8 * before)) |
                           ((digits << 8) & ~lowBytes(before + 1));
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

void putFixedReal(LineWriter& w, float value, int width, int decimals) {
    if (!std::isfinite(value)) {
        std::string_view word = nonFiniteWord(value, width);
        if (word.empty()) {
            putRepeated(w, width, '*');
        } else {
            w.append(width - static_cast<int>(word.size()), ' ');
            w.append(word);
        }
        return;
    }
    std::uint64_t scaled = 0;
    if (scaledMagnitude(value, decimals, scaled)) {
        if (putShortFixed(w, scaled, std::signbit(value) && scaled != 0, width, decimals)) return;
        // The digits of the whole part: those of `scaled` in front of the decimals,
        // or a single 0.
        const int allDigits = digitCount(scaled);
        const int wholeDigits = allDigits > decimals ? allDigits - decimals : 1;
        const bool belowOne = scaled < kPowersOfTen[decimals];
        const bool negative = std::signbit(value) && scaled != 0;
        int length = wholeDigits + 1 + decimals + (negative ? 1 : 0);
        // Without room for it, the 0 in front of the point of a value below 1 is left out.
        const bool leadingZero = !(length > width && belowOne);
        if (!leadingZero) --length;
        putNumber(w, width, length, [&](char* end) {
            std::uint64_t whole = scaled;
            char* begin = writeDigits(end, whole, decimals);
            *--begin = '.';
            if (leadingZero) begin = writeDigits(begin, whole, wholeDigits);
            if (negative) begin[-1] = '-';
        });
        return;
    }
    // Beyond 2^31 or 9 decimals: the float widened to double is exact, and to_chars
    // rounds the exact value to nearest with ties to even.
    char digits[400];
    auto result = std::to_chars(digits, digits + sizeof digits, std::fabs(static_cast<double>(value)),
                                std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) throw std::logic_error("real too long for its buffer");
    std::string_view number(digits, static_cast<size_t>(result.ptr - digits));
    const bool negative = std::signbit(value) && number.find_first_not_of("0.") != std::string_view::npos;
    const bool point = decimals == 0;  // to_chars writes no point without decimals
    const bool zeroThenPoint = number[0] == '0' && (number.size() > 1 ? number[1] == '.' : point);
    if (zeroThenPoint && static_cast<int>(number.size()) + (point ? 1 : 0) + (negative ? 1 : 0) > width)
        number.remove_prefix(1);
    putNumber(w, width, static_cast<int>(number.size()) + (point ? 1 : 0) + (negative ? 1 : 0), [&](char* end) {
        if (point) *--end = '.';
        end -= number.size();
        std::memcpy(end, number.data(), number.size());
        if (negative) end[-1] = '-';
    });
}

void appendInteger(std::string& out, std::int64_t value, int width) {
    LineWriter w(out);
    putInteger(w, value, width);
    w.flush();
}

void appendFixedReal(std::string& out, float value, int width, int decimals) {
    LineWriter w(out);
    putFixedReal(w, value, width, decimals);
    w.flush();
}

}  // namespace

std::string renderInteger(std::int64_t value, int width) {
    std::string field;
    appendInteger(field, value, width);
    return field;
}

std::string renderFixedReal(float value, int width, int decimals) {
    std::string field;
    appendFixedReal(field, value, width, decimals);
    return field;
}

std::string renderFreeFormReal(float value) {
    constexpr int kWidth = 15;
    if (!std::isfinite(value)) return rightAligned(nonFiniteWord(value, kWidth), kWidth);
    const char* sign = std::signbit(value) ? "-" : "";
    if (value == 0.0f) return rightAligned("0.0000000E+00", kWidth);
    double magnitude = std::fabs(static_cast<double>(value));

    // The form is chosen by the value rounded to 7 significant digits.
    char sci[48];
    auto r7 = std::to_chars(sci, sci + sizeof sci, magnitude, std::chars_format::scientific, 6);
    std::string_view rounded(sci, r7.ptr - sci);  // d.dddddde+XX
    size_t ePos = rounded.find('e');
    int exponent = 0;
    std::from_chars(rounded.data() + ePos + (rounded[ePos + 1] == '+' ? 2 : 1), rounded.data() + rounded.size(),
                    exponent);
    if (exponent >= -1 && exponent <= 6) {
        std::string digits;
        digits += rounded[0];
        digits.append(rounded.substr(2, 6));  // the 7 significant digits
        std::string fixed = sign;
        if (exponent == -1) {
            fixed += "0.";
            fixed += digits;
        } else {
            fixed.append(digits, 0, exponent + 1);
            fixed += '.';
            fixed.append(digits, exponent + 1, std::string::npos);
        }
        return rightAligned(fixed, 11) + "    ";
    }
    // Exponent form: one digit before the point and seven after it.
    char out[48];
    auto r8 = std::to_chars(out, out + sizeof out, magnitude, std::chars_format::scientific, 7);
    std::string text = sign;
    text.append(out, r8.ptr);
    for (char& c : text)
        if (c == 'e') c = 'E';
    return rightAligned(text, kWidth);
}

std::string freeFormText(std::initializer_list<Item> items) {
    std::string text;
    std::string line = " ";
    auto endLine = [&] {
        text += line;
        text += LINE_END;
        line.assign(1, ' ');
    };
    auto freeColumns = [&] { return FREE_FORM_LINE_WIDTH - static_cast<int>(line.size()); };
    for (const Item& item : items) {
        switch (item.kind()) {
            case Item::Kind::Text: {
                std::string_view rest = item.text();
                if (line.size() > 1 && static_cast<int>(rest.size()) > freeColumns()) endLine();
                // A text too long for a line of its own fills the line and goes on
                // in the next one.
                while (static_cast<int>(rest.size()) > freeColumns()) {
                    const size_t room = static_cast<size_t>(freeColumns());
                    line.append(rest.substr(0, room));
                    rest.remove_prefix(room);
                    endLine();
                }
                line.append(rest);
                break;
            }
            case Item::Kind::Integer:
                if (freeColumns() < 12) endLine();
                appendInteger(line, item.integer(), 12);
                break;
            case Item::Kind::Real:
                if (freeColumns() < 15) endLine();
                line += renderFreeFormReal(item.real());
                break;
        }
    }
    text += line;
    text += LINE_END;
    return text;
}

void appendFixedLayout(std::string& line, const Layout& layout, std::initializer_list<Item> items) {
    LineWriter w(line);
    const Item* next = items.begin();
    for (const Descriptor& d : layout.descriptors()) {
        if (d.takesItem()) {
            if (next == items.end()) break;  // the items ran out: the line ends here
            const Item& item = *next++;
            bool matches = (d.kind == Descriptor::Kind::Integer && item.kind() == Item::Kind::Integer) ||
                           (d.kind == Descriptor::Kind::Real && item.kind() == Item::Kind::Real) ||
                           (d.kind == Descriptor::Kind::Text && item.kind() == Item::Kind::Text);
            if (!matches) throw std::logic_error("layout descriptor and item differ in kind");
            switch (d.kind) {
                case Descriptor::Kind::Integer:
                    putInteger(w, item.integer(), d.width);
                    break;
                case Descriptor::Kind::Real:
                    putFixedReal(w, item.real(), d.width, d.decimals);
                    break;
                default: {
                    std::string_view text = item.text();
                    if (d.width == 0) {
                        w.append(text);
                    } else if (static_cast<int>(text.size()) >= d.width) {
                        w.append(text.substr(0, d.width));
                    } else {
                        w.append(d.width - static_cast<int>(text.size()), ' ');
                        w.append(text);
                    }
                }
            }
        } else if (d.kind == Descriptor::Kind::Blanks) {
            putRepeated(w, d.width, ' ');
        } else {
            w.append(d.literal);
        }
    }
    w.append(LINE_END);
    w.flush();
}

std::string fixedLayoutText(const Layout& layout, std::initializer_list<Item> items) {
    std::string line;
    appendFixedLayout(line, layout, items);
    return line;
}

void writeFreeForm(std::ostream& out, std::initializer_list<Item> items) { out << freeFormText(items); }

void writeFixedLayout(std::ostream& out, const Layout& layout, std::initializer_list<Item> items) {
    // One buffer for every line a thread writes, since tables write thousands of rows.
    thread_local std::string line;
    line.clear();
    appendFixedLayout(line, layout, items);
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

}  // namespace kesp
