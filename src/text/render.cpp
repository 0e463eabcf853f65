#include "text/render.h"

#include <stdexcept>

#include "text/fields.h"

namespace kesp {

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

namespace {

// One fixed-layout line, line end included, added to what `w` holds; the real
// fields through `columns` (one for each descriptor) when given.
void putFixedLayoutLine(LineWriter& w, const Layout& layout, std::initializer_list<Item> items,
                        const FixedRealColumn* columns = nullptr) {
    const Item* next = items.begin();
    const std::span<const Descriptor> descriptors = layout.descriptors();
    for (std::size_t i = 0; i < descriptors.size(); ++i) {
        const Descriptor& d = descriptors[i];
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
                    if (columns != nullptr) {
                        columns[i].put(w, item.real());
                    } else {
                        putFixedReal(w, item.real(), d.width, d.decimals);
                    }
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
}

void putFixedLayout(LineWriter& w, const Layout& layout, std::initializer_list<Item> items) {
    putFixedLayoutLine(w, layout, items);
    w.flush();
}

}  // namespace

FixedLayoutRows::FixedLayoutRows(std::ostream& out, const Layout& layout) : writer_(out), layout_(layout) {
    for (const Descriptor& d : layout.descriptors()) columns_.emplace_back(d.width, d.decimals);
}

void FixedLayoutRows::add(std::initializer_list<Item> items) {
    putFixedLayoutLine(writer_, layout_, items, columns_.data());
}

void appendFixedLayout(std::string& text, const Layout& layout, std::initializer_list<Item> items) {
    LineWriter w(text);
    putFixedLayout(w, layout, items);
}

std::string fixedLayoutText(const Layout& layout, std::initializer_list<Item> items) {
    std::string line;
    appendFixedLayout(line, layout, items);
    return line;
}

void writeFreeForm(std::ostream& out, std::initializer_list<Item> items) { out << freeFormText(items); }

void writeFixedLayout(std::ostream& out, const Layout& layout, std::initializer_list<Item> items) {
    LineWriter w(out);
    putFixedLayout(w, layout, items);
}

}  // namespace kesp
