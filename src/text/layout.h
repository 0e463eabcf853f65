// Line layouts in the program's descriptor notation, for example
// "(3I5, 2F8.2, F7.1, 3F7.3, F8.3, 2F7.3, I6, I4)".
//
//   Iw      integer in w columns            (output only)
//   Fw.d    real in w columns, d decimals   (output; input with d implied decimals)
//   Aw      text in w columns
//   A       text in as many columns as the item or target has characters
//   nX      n blanks                        (output only)
//   'text'  the literal characters          (output only)
//   rIw, rFw.d, rAw   the descriptor repeated r times
//
// A layout is parsed when it is made; made `constexpr` from a literal, as every
// layout of the program is, a malformed notation does not compile.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <string_view>

#include "text/numbers.h"

namespace kesp {

struct Descriptor {
    enum class Kind { Integer, Real, Text, Blanks, Literal };
    Kind kind = Kind::Text;
    int width = 0;             // w of Iw, Fw.d and Aw; 0 for a plain A; n of nX
    int decimals = 0;          // d of Fw.d
    std::string_view literal;  // the characters of 'text', within the notation

    constexpr bool takesItem() const { return kind == Kind::Integer || kind == Kind::Real || kind == Kind::Text; }
};

class Layout {
public:
    static constexpr std::size_t kMostDescriptors = 40;

    // Parses the notation, which must outlive the layout (a literal does). A
    // malformed notation is a programming error: std::logic_error, or no
    // compilation in a constant expression.
    constexpr explicit Layout(std::string_view notation) { parse(notation); }

    constexpr std::span<const Descriptor> descriptors() const { return {descriptors_.data(), count_}; }

private:
    [[noreturn]] static void malformed() { throw std::logic_error("malformed layout"); }

    constexpr void add(const Descriptor& d) {
        if (count_ == kMostDescriptors) malformed();
        descriptors_[count_++] = d;
    }

    constexpr void parse(std::string_view notation) {
        std::size_t pos = 0;
        auto skipBlanks = [&] {
            while (pos < notation.size() && notation[pos] == ' ') ++pos;
        };
        auto number = [&] {
            if (pos >= notation.size() || !isDigit(notation[pos])) malformed();
            int value = 0;
            while (pos < notation.size() && isDigit(notation[pos])) value = value * 10 + (notation[pos++] - '0');
            return value;
        };
        skipBlanks();
        if (pos >= notation.size() || notation[pos] != '(') malformed();
        ++pos;
        for (;;) {
            skipBlanks();
            if (pos >= notation.size()) malformed();
            if (notation[pos] == ')') break;
            if (notation[pos] == '\'') {
                const std::size_t end = notation.find('\'', pos + 1);
                if (end == std::string_view::npos) malformed();
                add({Descriptor::Kind::Literal, 0, 0, notation.substr(pos + 1, end - pos - 1)});
                pos = end + 1;
            } else {
                const bool counted = isDigit(notation[pos]);
                int repeat = counted ? number() : 1;
                if (pos >= notation.size()) malformed();
                Descriptor d;
                switch (notation[pos++]) {
                    case 'X':
                        if (!counted) malformed();
                        d = {Descriptor::Kind::Blanks, repeat, 0, {}};
                        repeat = 1;
                        break;
                    case 'I': d = {Descriptor::Kind::Integer, number(), 0, {}}; break;
                    case 'F':
                        d.kind = Descriptor::Kind::Real;
                        d.width = number();
                        if (pos >= notation.size() || notation[pos] != '.') malformed();
                        ++pos;
                        d.decimals = number();
                        break;
                    case 'A':
                        d.kind = Descriptor::Kind::Text;
                        d.width = pos < notation.size() && isDigit(notation[pos]) ? number() : 0;
                        break;
                    default: malformed();
                }
                for (int i = 0; i < repeat; ++i) add(d);
            }
            skipBlanks();
            if (pos < notation.size() && notation[pos] == ',') ++pos;
        }
    }

    std::array<Descriptor, kMostDescriptors> descriptors_{};
    std::size_t count_ = 0;
};

}  // namespace kesp
