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
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kesp {

struct Descriptor {
    enum class Kind { Integer, Real, Text, Blanks, Literal };
    Kind kind;
    int width = 0;     // w of Iw, Fw.d and Aw; 0 for a plain A; n of nX
    int decimals = 0;  // d of Fw.d
    std::string literal;

    bool takesItem() const { return kind == Kind::Integer || kind == Kind::Real || kind == Kind::Text; }
};

class Layout {
public:
    // Parses the notation; a malformed layout is a programming error and throws std::logic_error.
    explicit Layout(std::string_view notation);

    const std::vector<Descriptor>& descriptors() const { return descriptors_; }

private:
    std::vector<Descriptor> descriptors_;
};

}  // namespace kesp
