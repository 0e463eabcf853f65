// Building output lines: free-form lines (console messages, file headings) and
// fixed-layout lines (table rows, the summary line). Every line ends in CR LF.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "text/fields.h"
#include "text/layout.h"

namespace kesp {

inline constexpr int FREE_FORM_LINE_WIDTH = 80;
inline constexpr int FREE_FORM_INTEGER_WIDTH = 12;  // the columns of an integer in a free-form line
inline constexpr int FREE_FORM_REAL_WIDTH = 15;     // and of a real
inline constexpr std::string_view LINE_END = "\r\n";

// One item of a write statement: a text (all its characters count, trailing
// blanks included), a 32-bit integer or a single-precision real.
class Item {
public:
    enum class Kind { Text, Integer, Real };

    Item(std::string_view text) : kind_(Kind::Text), text_(text) {}
    Item(const char* text) : kind_(Kind::Text), text_(text) {}
    Item(const std::string& text) : kind_(Kind::Text), text_(text) {}
    Item(std::int32_t value) : kind_(Kind::Integer), integer_(value) {}
    Item(float value) : kind_(Kind::Real), real_(value) {}
    Item(double) = delete;  // every real written is a float: convert explicitly

    Kind kind() const { return kind_; }
    std::string_view text() const { return text_; }
    std::int32_t integer() const { return integer_; }
    float real() const { return real_; }

private:
    Kind kind_;
    std::string_view text_;
    std::int32_t integer_ = 0;
    float real_ = 0.0f;
};

// The lines (each ending in CR LF) of one free-form statement.
std::string freeFormText(std::initializer_list<Item> items);
// The line (ending in CR LF) of one fixed-layout statement, as a text: what the
// tests compare.
std::string fixedLayoutText(const Layout& layout, std::initializer_list<Item> items);

void writeFreeForm(std::ostream& out, std::initializer_list<Item> items);

void writeFixedLayout(std::ostream& out, const Layout& layout, std::initializer_list<Item> items);

// One fixed-layout line, line end included, added to what `w` holds: the general
// way, for any layout and items.
void putFixedLayoutLine(LineWriter& w, const Layout& layout, std::initializer_list<Item> items);
// An `Aw` field (`A` when `width` is 0) of a fixed-layout line.
void putTextField(LineWriter& w, std::string_view text, int width);
// A descriptor met an item of another kind: a programming error.
[[noreturn]] void itemOfAnotherKind();
// A field's text, as the general way wrote it, at `at`.
void putFieldText(char* at, const std::string& text);
// `Iw` at `at`, where 16 characters may be written, the short way where it takes
// the value.
[[gnu::always_inline]] inline void putIntegerAt(char* at, std::int32_t value, int width) {
    const bool negative = value < 0;
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const int digits = digitCount(magnitude);
    if (takesShortInteger(magnitude, digits, negative, width)) {
        writeShortInteger(at, magnitude, digits, negative, width);
    } else {
        putFieldText(at, renderInteger(value, width));
    }
}

// An item of a table row that often holds, bit for bit, what an item of the same
// field kind and size held in the row before (items numbered from 0): its text is
// then taken from there instead of being made again.
struct RepeatedItem {
    std::size_t item;
    std::size_t itemBefore;
};
inline constexpr std::array<RepeatedItem, 0> NO_REPEATED_ITEMS{};

// The lines of a table of a layout known when the program is compiled, written to a
// stream: a row's fields are written by code made for the layout, the widths and
// decimals folded in, and the rows are gathered in the writer's buffer and handed
// on a block at a time. Rows of other item counts take the general way.
template <const Layout& L, const auto& Repeated = NO_REPEATED_ITEMS>
class FixedLayoutRows {
public:
    explicit FixedLayoutRows(std::ostream& out) : writer_(out) {}
    void add(std::initializer_list<Item> items) {
        if (items.size() != kItems) {
            putFixedLayoutLine(writer_, L, items);
            return;
        }
        putFields(items.begin(), std::make_index_sequence<kDescriptors>());
        writer_.append(LINE_END);
    }
    // The same row from its values, each a std::int32_t for an integer field and a
    // float for a real one (a layout of integers, reals, blanks and literals):
    // written in place, each field at its fixed column.
    // With Repeated items, an item that holds what its item before held in the
    // last row is copied from that row's text.
    template <typename... V>
    void row(V... values) {
        static_assert(sizeof...(V) == kItems, "one value for each field");
        static_assert(kColumns <= LineWriter::kWide, "a row that fits the writer's buffer");
        char* const at = writer_.wideField(kColumns + static_cast<int>(LINE_END.size()));
        const std::tuple<V...> items(values...);
        putFieldsAt(at, items, std::make_index_sequence<kDescriptors>());
        std::memcpy(at + kColumns, LINE_END.data(), LINE_END.size());
        keepRepeated(at, items, std::make_index_sequence<Repeated.size()>());
        rowWritten_ = true;
    }
    // Hands on what is gathered; to be called after the last row.
    void finish() { writer_.flush(); }

private:
    static constexpr std::size_t kDescriptors = L.descriptors().size();
    // The columns of the descriptors before the i-th, for a layout whose fields
    // have fixed widths.
    static constexpr int columnsBefore(std::size_t i) {
        int count = 0;
        for (std::size_t k = 0; k < i; ++k) {
            const Descriptor& d = L.descriptors()[k];
            count += d.kind == Descriptor::Kind::Literal ? static_cast<int>(d.literal.size()) : d.width;
        }
        return count;
    }
    static constexpr int kColumns = columnsBefore(kDescriptors);
    // How many items the descriptors before the i-th take.
    static constexpr std::size_t itemsBefore(std::size_t i) {
        std::size_t count = 0;
        for (std::size_t k = 0; k < i; ++k) count += L.descriptors()[k].takesItem() ? 1 : 0;
        return count;
    }
    static constexpr std::size_t kItems = itemsBefore(kDescriptors);

    template <std::size_t... I>
    void putFields(const Item* items, std::index_sequence<I...>) {
        (putField<I>(items), ...);
    }
    template <std::size_t I>
    void putField(const Item* items) {
        static constexpr Descriptor d = L.descriptors()[I];
        if constexpr (d.kind == Descriptor::Kind::Integer) {
            const Item& item = items[itemsBefore(I)];
            if (item.kind() != Item::Kind::Integer) itemOfAnotherKind();
            putInteger(writer_, item.integer(), d.width);
        } else if constexpr (d.kind == Descriptor::Kind::Real) {
            static constexpr FixedRealColumn column(d.width, d.decimals);
            const Item& item = items[itemsBefore(I)];
            if (item.kind() != Item::Kind::Real) itemOfAnotherKind();
            column.put(writer_, item.real());
        } else if constexpr (d.kind == Descriptor::Kind::Text) {
            const Item& item = items[itemsBefore(I)];
            if (item.kind() != Item::Kind::Text) itemOfAnotherKind();
            putTextField(writer_, item.text(), d.width);
        } else if constexpr (d.kind == Descriptor::Kind::Blanks) {
            putRepeated(writer_, d.width, ' ');
        } else {
            writer_.append(d.literal);
        }
    }

    // The descriptor of the item `item`.
    static constexpr std::size_t descriptorOf(std::size_t item) {
        std::size_t i = 0;
        while (!(L.descriptors()[i].takesItem() && itemsBefore(i) == item)) ++i;
        return i;
    }
    // Which of the Repeated items `item` is, or -1.
    static constexpr int repeatOf(std::size_t item) {
        for (std::size_t r = 0; r < Repeated.size(); ++r)
            if (Repeated[r].item == item) return static_cast<int>(r);
        return -1;
    }
    static constexpr bool sameFields(const Descriptor& a, const Descriptor& b) {
        return a.kind == b.kind && a.width == b.width && a.decimals == b.decimals;
    }
    static constexpr bool repeatsOfSameFields() {
        for (const RepeatedItem& r : Repeated)
            if (r.item >= kItems || r.itemBefore >= kItems ||
                !sameFields(L.descriptors()[descriptorOf(r.item)], L.descriptors()[descriptorOf(r.itemBefore)]) ||
                L.descriptors()[descriptorOf(r.item)].width > 16)
                return false;
        return true;
    }
    static_assert(repeatsOfSameFields(), "a repeated item takes the text of a field like its own");
    template <typename V>
    static std::uint32_t bitsOf(V value) {
        return std::bit_cast<std::uint32_t>(value);
    }

    // The texts of the items that the next row may repeat, and their values' bits.
    template <std::size_t R, typename Items>
    void keepRepeated(const char* at, const Items& items) {
        static constexpr std::size_t before = Repeated[R].itemBefore;
        static constexpr int column = columnsBefore(descriptorOf(before));  // worked out when compiled
        repeatedBits_[R] = bitsOf(std::get<before>(items));
        std::memcpy(repeatedText_[R], at + column, 16);
    }
    template <typename Items, std::size_t... R>
    void keepRepeated([[maybe_unused]] const char* at, [[maybe_unused]] const Items& items, std::index_sequence<R...>) {
        (keepRepeated<R>(at, items), ...);
    }

    template <typename Items, std::size_t... I>
    void putFieldsAt(char* at, const Items& items, std::index_sequence<I...>) {
        // Left to right: what a field writes beyond its columns the next one overwrites.
        (putFieldAt<I>(at + columnsBefore(I), items), ...);
    }
    template <std::size_t I, typename Items>
    [[gnu::always_inline]] void putFieldAt(char* at, const Items& items) {
        static constexpr Descriptor d = L.descriptors()[I];
        if constexpr (d.takesItem()) {
            if constexpr (constexpr int r = repeatOf(itemsBefore(I)); r >= 0) {
                if (rowWritten_ && bitsOf(std::get<itemsBefore(I)>(items)) == repeatedBits_[r]) {
                    std::memcpy(at, repeatedText_[r], 16);  // the characters beyond the field are overwritten later
                    return;
                }
            }
        }
        if constexpr (d.kind == Descriptor::Kind::Integer) {
            const auto value = std::get<itemsBefore(I)>(items);
            static_assert(std::is_same_v<decltype(value), const std::int32_t>, "an integer field takes a std::int32_t");
            putIntegerAt(at, value, d.width);
        } else if constexpr (d.kind == Descriptor::Kind::Real) {
            static constexpr FixedRealColumn column(d.width, d.decimals);
            const auto value = std::get<itemsBefore(I)>(items);
            static_assert(std::is_same_v<decltype(value), const float>, "a real field takes a float");
            if (!column.writeShortWay(at, value)) putFieldText(at, renderFixedReal(value, d.width, d.decimals));
        } else if constexpr (d.kind == Descriptor::Kind::Blanks) {
            std::memset(at, ' ', static_cast<std::size_t>(d.width));
        } else {
            static_assert(d.kind == Descriptor::Kind::Literal, "a row of values has no text fields");
            std::memcpy(at, d.literal.data(), d.literal.size());
        }
    }

    LineWriter writer_;
    bool rowWritten_ = false;
    std::uint32_t repeatedBits_[Repeated.size() + 1] = {};
    char repeatedText_[Repeated.size() + 1][16] = {};
};

}  // namespace kesp
