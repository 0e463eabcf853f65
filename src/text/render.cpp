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
bool scaledMagnitude(float value, int decimals, std::uint64_t& scaled) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value) & 0x7FFFFFFFu;
    static constexpr std::uint64_t kPowersOfTen[] = {1,      10,      100,      1000,      10000,
                                                     100000, 1000000, 10000000, 100000000, 1000000000};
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
        if (rest > half || (rest == half && (q & 1) != 0)) ++q;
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

// The text of one number, built from the right towards the front of the buffer,
// with kNarrow blanks in front of where it may begin.
class NumberText {
public:
    NumberText() { std::memset(end_ - LineWriter::kNarrow, ' ', LineWriter::kNarrow); }
    void prepend(char c) { *--begin_ = c; }
    // The last `count` decimal digits of `value`, leading zeros included; `value`
    // keeps the digits in front of them. Two digits at a time.
    void prependDigits(std::uint64_t& value, int count) {
        for (; count >= 2; count -= 2) {
            prependPair(static_cast<unsigned>(value % 100));
            value /= 100;
        }
        if (count == 1) {
            prepend(static_cast<char>('0' + value % 10));
            value /= 10;
        }
    }
    // Every digit of `value`: one at least.
    void prependNumber(std::uint64_t value) {
        for (; value >= 100; value /= 100) prependPair(static_cast<unsigned>(value % 100));
        if (value >= 10) {
            prependPair(static_cast<unsigned>(value));
        } else {
            prepend(static_cast<char>('0' + value));
        }
    }
    void dropFirst() { ++begin_; }
    const char* begin() const { return begin_; }
    int length() const { return static_cast<int>(end_ - begin_); }

    // The text right-aligned in a field of `width` columns, asterisks when it is longer.
    void put(LineWriter& w, int width) const {
        const int n = length();
        if (n > width) {
            putRepeated(w, width, '*');
        } else if (width <= LineWriter::kNarrow) {
            // The field is the last `width` characters before end_: blanks, then the text.
            std::memcpy(w.narrowField(width), end_ - width, LineWriter::kNarrow);
        } else {
            w.append(width - n, ' ');
            w.append(std::string_view(begin_, static_cast<size_t>(n)));
        }
    }

private:
    void prependPair(unsigned pair) {
        static constexpr char kPairs[] =
            "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
            "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
            "8081828384858687888990919293949596979899";
        begin_ -= 2;
        std::memcpy(begin_, kPairs + 2 * pair, 2);
    }

    static constexpr int kRoom = 400;
    char buffer_[kRoom + LineWriter::kNarrow];  // the text and a field's copy beyond it
    char* const end_ = buffer_ + kRoom;
    char* begin_ = end_;
};

void putInteger(LineWriter& w, std::int64_t value, int width) {
    NumberText text;
    text.prependNumber(value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value));
    if (value < 0) text.prepend('-');
    text.put(w, width);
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
    // The digits, the point and the sign.
    NumberText text;
    bool zero = true;  // every digit is 0
    std::uint64_t scaled = 0;
    if (scaledMagnitude(value, decimals, scaled)) {
        zero = scaled == 0;
        text.prependDigits(scaled, decimals);
        text.prepend('.');
        text.prependNumber(scaled);
    } else {
        // Beyond 2^31: the float widened to double is exact, and to_chars rounds the
        // exact value to nearest with ties to even.
        char digits[128];
        auto result = std::to_chars(digits, digits + sizeof digits, std::fabs(static_cast<double>(value)),
                                    std::chars_format::fixed, decimals);
        std::string_view number(digits, static_cast<size_t>(result.ptr - digits));
        if (decimals == 0) text.prepend('.');
        for (size_t i = number.size(); i > 0; --i) text.prepend(number[i - 1]);
        zero = number.find_first_not_of("0.") == std::string_view::npos;
    }
    const bool negative = std::signbit(value) && !zero;
    // Without room for it, the 0 in front of the point of a value below 1 is left out.
    if (text.length() + (negative ? 1 : 0) > width && text.begin()[0] == '0' && text.begin()[1] == '.')
        text.dropFirst();
    if (negative) text.prepend('-');
    text.put(w, width);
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

namespace {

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

}  // namespace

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
