/*
 * Turns input lines into values and puts them into a caller's list of targets, either by the
 * columns of a layout or as free-form values between separators. Both readers take lines from a
 * LineSource, fill the targets from first to last and store through Target, which marks a target
 * as assigned. Free-form values are converted in setFreeFormValue by the target's kind, fixed
 * fields by the reader itself. A bad number is thrown as an InputError with the source's name and
 * line, a layout that does not suit its targets as a std::logic_error; targets filled before the
 * throw keep their new values.
 */
#include "text/reading.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "text/diagnostic.h"

namespace kesp {

// The swap makes `a` the longer text, so only its tail has to be checked for blanks: "ab" equals
// "ab  " but not " ab", and an empty text equals one of blanks only.
bool textEquals(std::string_view a, std::string_view b) {
    if (a.size() < b.size()) std::swap(a, b);
    if (a.substr(0, b.size()) != b) return false;
    return a.find_first_not_of(' ', b.size()) == std::string_view::npos;
}

// Afterwards the text has exactly length_ characters, whatever its size before: with a length of
// 4, "AB" becomes "AB  " and "ABCDE" becomes "ABCD".
void Target::setText(std::string_view value) {
    std::string& text = *text_;
    if (text.size() != length_) text.resize(length_);
    const std::size_t n = std::min(value.size(), length_);
    char* out = text.data();
    for (std::size_t i = 0; i < n; ++i) out[i] = value[i];
    for (std::size_t i = n; i < length_; ++i) out[i] = ' ';
    assigned_ = true;
}

// A failed conversion leaves the target and its assigned mark untouched; readFreeForm turns the
// false into an error.
bool Target::setFreeFormValue(std::string_view value, bool quoted) {
    if (isText()) {
        setText(value);
        return true;
    }
    // Quotes make a value a text, so '12' is refused for a number although its digits would
    // convert.
    if (quoted) return false;
    if (isInteger()) {
        const auto v = parseFreeFormInteger(value);
        if (!v) return false;
        *integer_ = *v;
        assigned_ = true;
        return true;
    }
    const auto v = parseFreeFormReal(value);
    if (!v) return false;
    setReal(*v);
    return true;
}

namespace {

// Has a result so that a reader can end with it in one statement. The error names the line after
// the source's current one, where the next line would have been.
ReadResult endOfFile(LineSource& source, AtEndOfFile atEnd) {
    if (atEnd == AtEndOfFile::Report) return ReadResult::EndOfFile;
    throw InputError(InputError::Kind::EndOfFile, source.name(), source.lineNumber() + 1, "");
}

[[noreturn]] void invalidValue(const LineSource& source, std::string_view value) {
    throw InputError(InputError::Kind::InvalidNumber, source.name(), source.lineNumber(), quoted(value),
                     std::string(value));
}

// The characters of a line that a fixed-layout read of `targets` looks at.
std::size_t fixedLayoutWidth(const Layout& layout, std::span<Target> targets) {
    // A width of 0 stands for the target's own length: an `A` field into a text of 8 and a real
    // field 10 wide give 18. A comma that ends a real field early only shortens the read, so the
    // sum is an upper bound.
    std::size_t width = 0;
    std::size_t next = 0;
    for (const Descriptor& d : layout.descriptors()) {
        if (!d.takesItem() || next == targets.size()) continue;
        width += d.width == 0 ? targets[next].textLength() : static_cast<std::size_t>(d.width);
        ++next;
    }
    return width;
}

}  // namespace

ReadResult readFixedLayout(LineSource& source, const Layout& layout, std::span<Target> targets, AtEndOfFile atEnd) {
    std::string_view line;
    if (!source.nextLine(line, fixedLayoutWidth(layout, targets))) return endOfFile(source, atEnd);
    size_t pos = 0;
    // The next `count` characters of the line, blank-padded beyond its end.
    auto take = [&](size_t count) {
        std::string field;
        // `pos` may already lie beyond the line, where substr would throw; the field then starts
        // empty and is filled with blanks.
        if (pos < line.size()) field.assign(line.substr(pos, count));
        field.resize(count, ' ');
        pos += count;
        return field;
    };
    size_t next = 0;
    for (const Descriptor& d : layout.descriptors()) {
        if (!d.takesItem()) continue;
        if (next == targets.size()) break;
        Target& target = targets[next++];
        if (d.kind == Descriptor::Kind::Text) {
            if (!target.isText()) throw std::logic_error("text field read into a number");
            size_t length = target.textLength();
            if (d.width == 0) {
                target.setText(take(length));
            } else {
                // A field wider than the target gives its last characters: `A5` over "ABCDE" into
                // a length of 3 stores "CDE". A narrower one is left-aligned by setText.
                std::string field = take(d.width);
                target.setText(static_cast<size_t>(d.width) > length ? std::string_view(field).substr(d.width - length)
                                                                     : std::string_view(field));
            }
        } else if (d.kind == Descriptor::Kind::Real) {
            if (target.isText() || target.isInteger())
                throw std::logic_error("real field read into another kind of target");
            std::string field;
            if (pos < line.size()) {
                // Only a comma within the field's width counts. With a width of 10, "12.5,3.0"
                // gives "12.5" and the next field begins at the 3. Without a comma the whole width
                // is passed, even beyond the line's end, so later fields keep their columns.
                std::string_view rest = line.substr(pos, d.width);
                size_t comma = rest.find(',');
                if (comma != std::string_view::npos) {
                    field.assign(rest.substr(0, comma));  // a comma ends the field early
                    pos += comma + 1;
                } else {
                    field.assign(rest);
                    pos += d.width;
                }
            } else {
                pos += d.width;
            }
            auto value = parseFixedReal(field, d.decimals);
            if (!value) invalidValue(source, field);
            target.setReal(*value);
        } else {
            // Only text and real fields can be read; an integer descriptor ends here.
            throw std::logic_error("descriptor not used on input");
        }
    }
    return ReadResult::Done;
}

namespace {

// What each character is to a free-form read.
enum CharacterClass : unsigned char { kOther, kStar, kBlank, kComma, kSlash };

struct CharacterClasses {
    CharacterClass of[256] = {};
    constexpr explicit CharacterClasses(FreeFormSeparators separators) {
        of[static_cast<unsigned char>('*')] = kStar;
        of[static_cast<unsigned char>(' ')] = kBlank;
        of[static_cast<unsigned char>(',')] = kComma;
        of[static_cast<unsigned char>('/')] = kSlash;
        of[static_cast<unsigned char>('\t')] = kBlank;
        // Must come after the assignments above: the tab, set to blank there, becomes a comma
        // here. With the hyphen a comma too, an unquoted value of a data line cannot hold a minus
        // sign.
        if (separators == FreeFormSeparators::DataLine)
            for (char c : DATA_LINE_COMMAS) of[static_cast<unsigned char>(c)] = kComma;
    }
    // The cast keeps characters above 127 from giving a negative index where char is signed.
    CharacterClass operator()(char c) const { return of[static_cast<unsigned char>(c)]; }
};
constexpr CharacterClasses kStandardClasses(FreeFormSeparators::Standard);
constexpr CharacterClasses kDataLineClasses(FreeFormSeparators::DataLine);

// Reads the value in quotes that begins at `pos` (at the quote) into `value`; a
// doubled quote inside stands for one. Returns the position after the closing quote.
size_t readQuoted(std::string_view line, size_t pos, std::string& value) {
    // 'it''s' yields it's. Without a closing quote the value runs to the end of the line and the
    // line's size is returned; a quoted value does not go on in the next line.
    const char quote = line[pos++];
    value.clear();
    while (pos < line.size()) {
        if (line[pos] == quote) {
            if (pos + 1 < line.size() && line[pos + 1] == quote) {
                value += quote;
                pos += 2;
                continue;
            }
            return pos + 1;
        }
        value += line[pos++];
    }
    return pos;
}

}  // namespace

// Each call begins on a fresh line, even with no targets, and whatever follows the last value
// needed on a line is dropped.
ReadResult readFreeForm(LineSource& source, std::span<Target> targets, AtEndOfFile atEnd,
                        FreeFormSeparators separators) {
    const CharacterClasses& classOf = separators == FreeFormSeparators::DataLine ? kDataLineClasses : kStandardClasses;
    std::string_view line;
    auto nextLine = [&] {
        if (!source.nextLine(line)) return false;
        // A cut line may end in the middle of a value, which would then pass as a shorter, wrong
        // one.
        if (source.lastLineCut())
            throw InputError(InputError::Kind::LineTooLong, source.name(), source.lineNumber(), "");
        return true;
    };
    if (!nextLine()) return endOfFile(source, atEnd);
    const char* p = line.data();
    const char* end = p + line.size();
    size_t next = 0;
    bool separatorPending = false;  // a value was read and its separator not yet met
    std::string quoted;
    while (next < targets.size()) {
        while (p < end && classOf(*p) == kBlank) ++p;
        if (p == end) {
            // The end of a line ends a value; reading goes on with the next line.
            if (!nextLine()) return endOfFile(source, atEnd);
            // Both pointers referred to the previous line and must be set anew. With no separator
            // pending, a comma at the start of the new line counts as a null value.
            p = line.data();
            end = p + line.size();
            separatorPending = false;
            continue;
        }
        const CharacterClass kind = classOf(*p);
        // In "1,,3" the first comma closes the 1, the second finds nothing pending and skips the
        // second target, and 3 goes to the third.
        if (kind == kComma) {
            ++p;
            if (separatorPending) {
                separatorPending = false;
            } else {
                ++next;  // a null value: the target keeps what it held
            }
            continue;
        }
        // Targets not yet reached keep what they held, and the read still counts as done.
        if (kind == kSlash) return ReadResult::Done;

        std::string_view value;
        bool isQuoted = false;
        std::int64_t repeat = 1;
        if (*p == '\'' || *p == '"') {
            p = line.data() + readQuoted(line, static_cast<size_t>(p - line.data()), quoted);
            // The view points into `quoted`, which is declared outside the loop and must not
            // change until the value is stored.
            value = quoted;
            isQuoted = true;
        } else {
            // At least one character is taken, since blank, comma and slash were dealt with above;
            // value[0] below therefore exists.
            const char* start = p;
            unsigned star = 0;  // kStar is 1 and kOther 0: any star in the value sets it
            while (p < end) {
                const unsigned k = classOf(*p);
                // Relies on the order of CharacterClass: the classes that end a value come after
                // kStar.
                if (k > kStar) break;
                star |= k;
                ++p;
            }
            value = std::string_view(start, static_cast<size_t>(p - start));
            // A repetition r*v or r*: digits and a star in front of the value.
            if (star && isDigit(value[0])) {
                size_t digits = 1;
                while (digits < value.size() && isDigit(value[digits])) ++digits;
                // The digits must reach right up to the star: "2*3.5" puts 3.5 into two targets,
                // while "2a*3" stays an ordinary value.
                if (digits < value.size() && value[digits] == '*') {
                    repeat = 0;
                    // Stopping once the count passes 1'000'000'000 keeps it near 10^10 at most, so
                    // no run of digits can overflow 64 bits.
                    for (size_t i = 0; i < digits && repeat <= 1'000'000'000; ++i)
                        repeat = repeat * 10 + (value[i] - '0');
                    if (repeat == 0) invalidValue(source, value.substr(0, digits + 1));
                    value.remove_prefix(digits + 1);
                    if (value.empty()) {
                        const std::int64_t left = static_cast<std::int64_t>(targets.size() - next);
                        // "3*" passes over three targets as null values; the minimum keeps `next`
                        // from going beyond the last target.
                        next += static_cast<size_t>(std::min(repeat, left));
                        separatorPending = true;
                        continue;
                    }
                    // The scan above stopped at the first separator, which quotes may contain: for
                    // 2*'a b' it ended after the a. The value is read again from its quote, and
                    // `p` moves behind the closing one.
                    if (value[0] == '\'' || value[0] == '"') {
                        p = line.data() +
                            readQuoted(line, static_cast<size_t>(start + digits + 1 - line.data()), quoted);
                        value = quoted;
                        isQuoted = true;
                    }
                }
            }
        }
        // Repetitions beyond the last target are dropped.
        for (std::int64_t k = 0; k < repeat && next < targets.size(); ++k) {
            if (!targets[next].setFreeFormValue(value, isQuoted)) invalidValue(source, value);
            ++next;
        }
        separatorPending = true;
    }
    return ReadResult::Done;
}

}  // namespace kesp
