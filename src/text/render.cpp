#include "text/render.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cmath>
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

void appendInteger(std::string& out, std::int64_t value, int width) {
    char digits[32];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    std::string_view text(digits, result.ptr - digits);
    if (static_cast<int>(text.size()) > width) {
        out.append(width, '*');
    } else {
        appendRightAligned(out, text, width);
    }
}

void appendFixedReal(std::string& out, float value, int width, int decimals) {
    if (!std::isfinite(value)) {
        std::string_view word = nonFiniteWord(value, width);
        if (word.empty()) {
            out.append(width, '*');
        } else {
            appendRightAligned(out, word, width);
        }
        return;
    }
    // The digits, the point and the sign, built from the right.
    char text[400];
    char* const end = text + sizeof text;
    char* begin = end;
    bool zero = true;  // every digit is 0
    std::uint64_t scaled = 0;
    if (scaledMagnitude(value, decimals, scaled)) {
        zero = scaled == 0;
        for (int i = 0; i < decimals; ++i, scaled /= 10) *--begin = static_cast<char>('0' + scaled % 10);
        *--begin = '.';
        do {
            *--begin = static_cast<char>('0' + scaled % 10);
            scaled /= 10;
        } while (scaled != 0);
    } else {
        // Beyond 2^31: the float widened to double is exact, and to_chars rounds the
        // exact value to nearest with ties to even.
        char digits[128];
        auto result = std::to_chars(digits, digits + sizeof digits, std::fabs(static_cast<double>(value)),
                                    std::chars_format::fixed, decimals);
        std::string_view number(digits, static_cast<size_t>(result.ptr - digits));
        if (decimals == 0) *--begin = '.';
        for (size_t i = number.size(); i > 0; --i) *--begin = number[i - 1];
        zero = number.find_first_not_of("0.") == std::string_view::npos;
    }
    const bool negative = std::signbit(value) && !zero;
    int length = static_cast<int>(end - begin) + (negative ? 1 : 0);
    // Without room for it, the 0 in front of the point of a value below 1 is left out.
    if (length > width && begin[0] == '0' && begin[1] == '.') {
        ++begin;
        --length;
    }
    if (length > width) {
        out.append(width, '*');
        return;
    }
    if (negative) *--begin = '-';
    out.append(width - length, ' ');
    out.append(begin, static_cast<size_t>(end - begin));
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

std::string fixedLayoutText(const Layout& layout, std::initializer_list<Item> items) {
    std::string line;
    line.reserve(128);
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
                    appendInteger(line, item.integer(), d.width);
                    break;
                case Descriptor::Kind::Real:
                    appendFixedReal(line, item.real(), d.width, d.decimals);
                    break;
                default: {
                    std::string_view text = item.text();
                    if (d.width == 0) {
                        line.append(text);
                    } else if (static_cast<int>(text.size()) >= d.width) {
                        line.append(text.substr(0, d.width));
                    } else {
                        appendRightAligned(line, text, d.width);
                    }
                }
            }
        } else if (d.kind == Descriptor::Kind::Blanks) {
            line.append(d.width, ' ');
        } else {
            line += d.literal;
        }
    }
    line += LINE_END;
    return line;
}

void writeFreeForm(std::ostream& out, std::initializer_list<Item> items) { out << freeFormText(items); }

void writeFixedLayout(std::ostream& out, const Layout& layout, std::initializer_list<Item> items) {
    out << fixedLayoutText(layout, items);
}

}  // namespace kesp
