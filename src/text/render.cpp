/*
 * Lays out items as lines of text that end in LINE_END. Free-form lines are put together in a
 * string and broken before they pass FREE_FORM_LINE_WIDTH; a fixed-layout line is made by walking
 * the layout's descriptors and the items side by side into a LineWriter. The string and stream
 * functions are thin covers over these two ways, and those with a writer of their own flush it
 * before they return.
 */
#include "text/render.h"

#include <cstring>
#include <stdexcept>

#include "text/fields.h"

namespace kesp {

// Lines start with one blank, which leaves 79 columns. Six integers fill 73 columns, so a seventh,
// needing 12, starts a new line. Without items the result is a line of that single blank.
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
                // A text that does not fit moves as a whole to a new line, unless the line holds
                // only its leading blank; ending that one would write an empty line.
                if (line.size() > 1 && static_cast<int>(rest.size()) > freeColumns()) endLine();
                // A text too long for a line of its own fills the line and goes on
                // in the next one.
                while (static_cast<int>(rest.size()) > freeColumns()) {
                    // The line holds only its leading blank here, so room is 79 and the loop
                    // advances: a text of 100 characters is split into 79 and 21.
                    const size_t room = static_cast<size_t>(freeColumns());
                    line.append(rest.substr(0, room));
                    rest.remove_prefix(room);
                    endLine();
                }
                line.append(rest);
                break;
            }
            case Item::Kind::Integer:
                if (freeColumns() < FREE_FORM_INTEGER_WIDTH) endLine();
                line += renderInteger(item.integer(), FREE_FORM_INTEGER_WIDTH);
                break;
            case Item::Kind::Real:
                if (freeColumns() < FREE_FORM_REAL_WIDTH) endLine();
                line += renderFreeFormReal(item.real());
                break;
        }
    }
    text += line;
    text += LINE_END;
    return text;
}

void itemOfAnotherKind() { throw std::logic_error("layout descriptor and item differ in kind"); }

// Copies no terminating null, so `at` needs room for just text.size() characters and the next
// field can follow directly.
void putFieldText(char* at, const std::string& text) { std::memcpy(at, text.data(), text.size()); }

// A short text is right-aligned and a long one keeps its first characters: "abc" gives "  abc"
// with `A5` and "ab" with `A2`.
void putTextField(LineWriter& w, std::string_view text, int width) {
    if (width == 0) {
        w.append(text);
    } else if (static_cast<int>(text.size()) >= width) {
        w.append(text.substr(0, width));
    } else {
        w.append(width - static_cast<int>(text.size()), ' ');
        w.append(text);
    }
}

// Blanks and literals after the last item are still written, up to the first descriptor that wants
// another item. Items beyond the last descriptor are left out.
void putFixedLayoutLine(LineWriter& w, const Layout& layout, std::initializer_list<Item> items) {
    const Item* next = items.begin();
    for (const Descriptor& d : layout.descriptors()) {
        if (d.takesItem()) {
            if (next == items.end()) break;  // the items ran out: the line ends here
            const Item& item = *next++;
            // Checked before the value is fetched, because an Item asked for another kind gives
            // its default, such as 0, without complaint.
            bool matches = (d.kind == Descriptor::Kind::Integer && item.kind() == Item::Kind::Integer) ||
                           (d.kind == Descriptor::Kind::Real && item.kind() == Item::Kind::Real) ||
                           (d.kind == Descriptor::Kind::Text && item.kind() == Item::Kind::Text);
            if (!matches) itemOfAnotherKind();
            switch (d.kind) {
                case Descriptor::Kind::Integer: putInteger(w, item.integer(), d.width); break;
                case Descriptor::Kind::Real: putFixedReal(w, item.real(), d.width, d.decimals); break;
                default: putTextField(w, item.text(), d.width);
            }
        } else if (d.kind == Descriptor::Kind::Blanks) {
            putRepeated(w, d.width, ' ');
        } else {
            w.append(d.literal);
        }
    }
    w.append(LINE_END);
}

namespace {

void putFixedLayout(LineWriter& w, const Layout& layout, std::initializer_list<Item> items) {
    putFixedLayoutLine(w, layout, items);
    // The writer gathers characters, so they must be handed on before the string or stream behind
    // it is used.
    w.flush();
}

}  // namespace

std::string fixedLayoutText(const Layout& layout, std::initializer_list<Item> items) {
    std::string line;
    LineWriter w(line);
    putFixedLayout(w, layout, items);
    return line;
}

void writeFreeForm(std::ostream& out, std::initializer_list<Item> items) { out << freeFormText(items); }

void writeFixedLayout(std::ostream& out, const Layout& layout, std::initializer_list<Item> items) {
    LineWriter w(out);
    putFixedLayout(w, layout, items);
}

}  // namespace kesp
