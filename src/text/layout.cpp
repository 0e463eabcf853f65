/*
 * Turns a layout notation into a flat list of descriptors in a single left-to-right pass. The
 * constructor moves one position through the text, readNumber advances that same position past
 * digits, and malformed throws at the first break of the rules. Repeat counts are expanded on the
 * way, so "(3I5, A)" leaves four entries and a user of the list never sees a count.
 */
#include "text/layout.h"

#include "text/numbers.h"

#include <cctype>
#include <stdexcept>

namespace kesp {

namespace {

[[noreturn]] void malformed(std::string_view notation) {
    throw std::logic_error("malformed layout: " + std::string(notation));
}

// Gives 0 and leaves `pos` alone when no digit stands there, so callers that need a number test
// for a digit first.
int readNumber(std::string_view s, size_t& pos) {
    int value = 0;
    while (pos < s.size() && isDigit(s[pos])) {
        value = value * 10 + (s[pos] - '0');
        ++pos;
    }
    return value;
}

}  // namespace

Layout::Layout(std::string_view notation) {
    size_t pos = 0;
    auto skipBlanks = [&] {
        while (pos < notation.size() && notation[pos] == ' ') ++pos;
    };
    skipBlanks();
    if (pos >= notation.size() || notation[pos] != '(') malformed(notation);
    ++pos;
    for (;;) {
        skipBlanks();
        if (pos >= notation.size()) malformed(notation);
        if (notation[pos] == ')') break;
        if (notation[pos] == '\'') {
            // The next quote always ends the literal, so a ')' or a comma inside it is plain text.
            size_t end = notation.find('\'', pos + 1);
            if (end == std::string_view::npos) malformed(notation);
            Descriptor d{Descriptor::Kind::Literal, 0, 0, {}};
            d.literal = std::string(notation.substr(pos + 1, end - pos - 1));
            descriptors_.push_back(d);
            pos = end + 1;
        } else {
            int repeat = 1;
            bool hasCount = isDigit(notation[pos]);
            if (hasCount) repeat = readNumber(notation, pos);
            if (pos >= notation.size()) malformed(notation);
            char letter = notation[pos++];
            Descriptor d{Descriptor::Kind::Text, 0, 0, {}};
            switch (letter) {
                case 'X':
                    // The count of X is its width: 5X becomes one entry of width 5, not five
                    // entries.
                    if (!hasCount) malformed(notation);
                    d.kind = Descriptor::Kind::Blanks;
                    d.width = repeat;
                    repeat = 1;
                    break;
                case 'I':
                    d.kind = Descriptor::Kind::Integer;
                    if (pos >= notation.size() || !isDigit(notation[pos])) malformed(notation);
                    d.width = readNumber(notation, pos);
                    break;
                case 'F':
                    d.kind = Descriptor::Kind::Real;
                    if (pos >= notation.size() || !isDigit(notation[pos])) malformed(notation);
                    d.width = readNumber(notation, pos);
                    if (pos >= notation.size() || notation[pos] != '.') malformed(notation);
                    ++pos;
                    if (pos >= notation.size() || !isDigit(notation[pos])) malformed(notation);
                    d.decimals = readNumber(notation, pos);
                    break;
                case 'A':
                    d.kind = Descriptor::Kind::Text;
                    // No digit check here: a plain A gets width 0.
                    d.width = readNumber(notation, pos);
                    break;
                default:
                    malformed(notation);
            }
            for (int i = 0; i < repeat; ++i) descriptors_.push_back(d);
        }
        skipBlanks();
        // The comma is optional, so "(I5 F8.2)" and "(I5,F8.2,)" both parse to the same two
        // entries.
        if (pos < notation.size() && notation[pos] == ',') ++pos;
    }
}

}  // namespace kesp
