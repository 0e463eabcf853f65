#include "text/render.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace kesp {

namespace {

std::string rightAligned(std::string_view text, int width) {
    std::string field;
    if (static_cast<int>(text.size()) < width) field.assign(width - text.size(), ' ');
    field.append(text);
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

}  // namespace

std::string renderInteger(std::int64_t value, int width) {
    char digits[32];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    std::string_view text(digits, result.ptr - digits);
    if (static_cast<int>(text.size()) > width) return std::string(width, '*');
    return rightAligned(text, width);
}

std::string renderFixedReal(float value, int width, int decimals) {
    if (!std::isfinite(value)) {
        std::string_view word = nonFiniteWord(value, width);
        if (word.empty()) return std::string(width, '*');
        return rightAligned(word, width);
    }
    // The float widened to double is exact, and to_chars rounds the exact value
    // to nearest with ties to even.
    char digits[96];
    double magnitude = std::fabs(static_cast<double>(value));
    auto result = std::to_chars(digits, digits + sizeof digits, magnitude, std::chars_format::fixed, decimals);
    std::string number(digits, result.ptr);
    if (decimals == 0) number += '.';
    bool allZero = number.find_first_not_of("0.") == std::string::npos;
    bool negative = std::signbit(value) && !allZero;
    // Without room for it, the 0 in front of the point of a value below 1 is left out.
    bool dropZero = static_cast<int>(number.size()) + (negative ? 1 : 0) > width && number.size() > 1 &&
                    number[0] == '0' && number[1] == '.';
    std::string field;
    if (negative) field += '-';
    field.append(number, dropZero ? 1 : 0, std::string::npos);
    if (static_cast<int>(field.size()) > width) return std::string(width, '*');
    return rightAligned(field, width);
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
                line += renderInteger(item.integer(), 12);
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
                    line += renderInteger(item.integer(), d.width);
                    break;
                case Descriptor::Kind::Real:
                    line += renderFixedReal(item.real(), d.width, d.decimals);
                    break;
                default: {
                    std::string_view text = item.text();
                    if (d.width == 0) {
                        line.append(text);
                    } else if (static_cast<int>(text.size()) >= d.width) {
                        line.append(text.substr(0, d.width));
                    } else {
                        line += rightAligned(text, d.width);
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
