// The quick way of reading the data lines of a daily-values file: the usual line
// (the start kept from the line before, a two-digit day, a plain flow) read in one
// short pass, and such lines read many at a time straight from the file's block.
// Any other line goes the general way (readFreeForm with the data-line
// separators), and the two give the same values for every line this way takes.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "text/numbers.h"
#include "text/reading.h"

namespace kesp {

// The values of a data line of the usual shape that the record keeps, as a
// free-form read of the line gives them (its agency and site are not kept).
struct PlainDataLine {
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
    bool flowGiven = false;  // false: a null flow, the flow left as it was
    float flow = 0.0f;
};

// What each character is to a data line of the usual shape.
enum DataLineClass : unsigned char {
    kPlain,      // part of a value
    kSeparator,  // tab, hyphen or comma: ends a value
    kStop,       // blank or slash: may follow the flow
    kSpecial,    // star or quote: the line goes the general way
};

struct DataLineClasses {
    DataLineClass of[256] = {};
    constexpr DataLineClasses() {
        for (char c : DATA_LINE_COMMAS) of[static_cast<unsigned char>(c)] = kSeparator;
        for (unsigned char c : {' ', '/'}) of[c] = kStop;
        for (unsigned char c : {'*', '\'', '"'}) of[c] = kSpecial;
    }
    constexpr DataLineClass operator()(char c) const { return of[static_cast<unsigned char>(c)]; }
};
inline constexpr DataLineClasses DATA_LINE_CLASS;

// What may follow a plain flow in the block: a separator, blank or slash, or
// the line's end (a line feed, or a CR before one).
struct FlowEnds {
    unsigned char of[256] = {};  // 1: ends the flow; 2: a CR, which does before a line feed
    constexpr FlowEnds() {
        for (int c = 0; c < 256; ++c)
            of[c] =
                DATA_LINE_CLASS(static_cast<char>(c)) == kSeparator || DATA_LINE_CLASS(static_cast<char>(c)) == kStop;
        of[static_cast<unsigned char>('\n')] = 1;
        of[static_cast<unsigned char>('\r')] = 2;
    }
    constexpr bool ends(const char* p) const {
        const unsigned char e = of[static_cast<unsigned char>(*p)];
        return e == 1 || (e == 2 && p[1] == '\n');
    }
};
inline constexpr FlowEnds FLOW_END_IN_BLOCK;

// Reads data lines of the usual shape: agency, site, year, month and day, each a
// plain value (no blanks, quotes, stars or slashes) followed by one tab, hyphen
// or comma, then the flow: a plain number, or nothing before the next tab, hyphen
// or comma. `read` gives true with the values when the line has that shape, and
// false for any other line, which the general free-form read then takes. Most
// lines of a record take this way, which reads a line in one pass. The lines of a
// record repeat their agency, site, year and month: the reader keeps the start of
// the line before through its month, and a line that begins with the same
// characters has the same four values.
class PlainDataLineReader {
    static constexpr std::size_t PREFIX_CAPACITY = 64;  // the longest start kept

public:
    bool read(std::string_view line, PlainDataLine& values) {
        return readRepeatedStart(line, values) || readAnyStart(line, values);
    }

    // Whether a start is kept, and its year and month.
    bool keepsStart() const { return prefixLength_ > 0; }
    std::int32_t keptYear() const { return year_; }
    std::int32_t keptMonth() const { return month_; }

    // The lines in a row at the start of `text` that `read` would take by the kept
    // start, each whole before a line feed (a CR in front of it dropped), read
    // straight from the text without a search for each line's end first: gives the
    // values of each to `take` and returns how many characters and lines it read.
    // It stops at any other line, and where fewer than kMargin characters are left,
    // so that every character it looks at lies in the text (the kept start, the day,
    // a flow of at most 9 characters and 16 more).
    static constexpr std::size_t kMargin = PREFIX_CAPACITY + 32;
    template <typename Take>
    std::size_t readRepeatedLines(std::string_view text, std::int64_t& lines, Take&& take) const {
        lines = 0;
        const std::size_t length = prefixLength_;
        if (length == 0) return 0;
        // The usual starts, held in three words for the whole block; any other
        // compared as it is.
        if (length >= 8 && length <= 24) return readLinesOfStart(text, ThreeWords(prefix_, length), lines, take);
        return readLinesOfStart(
            text, [this](const char* line) { return startsWith(line, prefix_, prefixLength_); }, lines, take);
    }

private:
    // readRepeatedLines for the lines that `begins` says begin with the kept start.
    template <typename Begins, typename Take>
    std::size_t readLinesOfStart(std::string_view text, const Begins begins, std::int64_t& lines, Take& take) const {
        const std::size_t length = prefixLength_;
        const char* const begin = text.data();
        const char* const limit = begin + (text.size() > kMargin ? text.size() - kMargin : 0);
        const char* const textEnd = begin + text.size();
        const char* p = begin;
        std::int64_t count = 0;
        while (p < limit && begins(p)) {
            const char* const q = p + length;
            const unsigned tens = static_cast<unsigned char>(q[0]) - static_cast<unsigned>('0');
            const unsigned ones = static_cast<unsigned char>(q[1]) - static_cast<unsigned>('0');
            if (tens > 9 || ones > 9 || DATA_LINE_CLASS(q[2]) != kSeparator) break;
            PlainDataLine values{year_, month_, static_cast<std::int32_t>(10 * tens + ones), false, 0.0f};
            // A separator: no flow. Anything else is read as a number, which a line
            // that ends after the day's separator is not: such a line goes the
            // general way, which ends the record there.
            const char* stop = q + 3;
            if (DATA_LINE_CLASS(*stop) != kSeparator) {
                stop = scanPlainDecimalInBlock(stop, values.flow);
                if (stop == nullptr || !FLOW_END_IN_BLOCK.ends(stop)) break;
                values.flowGiven = true;
            }
            // The rest of the line, most often a few characters, then the line feed.
            const char* newline = lineFeedNear(stop);
            if (newline == nullptr) {
                newline = static_cast<const char*>(std::memchr(stop, '\n', static_cast<std::size_t>(textEnd - stop)));
                if (newline == nullptr) break;
            }
            take(values);
            p = newline + 1;
            ++count;
        }
        lines = count;
        return static_cast<std::size_t>(p - begin);
    }
    // The kept start of 8 to 24 characters as three words (that may overlap),
    // compared with the line's a word at a time.
    class ThreeWords {
    public:
        ThreeWords(const char* prefix, std::size_t length) : length_(length), middleAt_(length >= 16 ? 8 : length - 8) {
            std::memcpy(&first_, prefix, 8);
            std::memcpy(&middle_, prefix + middleAt_, 8);
            std::memcpy(&last_, prefix + length - 8, 8);
        }
        bool operator()(const char* line) const {
            std::uint64_t a, b, c;
            std::memcpy(&a, line, 8);
            std::memcpy(&b, line + middleAt_, 8);
            std::memcpy(&c, line + length_ - 8, 8);
            return ((a ^ first_) | (b ^ middle_) | (c ^ last_)) == 0;
        }

    private:
        std::size_t length_;
        std::size_t middleAt_;  // the second word's place: 8, or less for a start below 16
        std::uint64_t first_, middle_, last_;
    };

    // Nearly every line: the kept start, a day of two digits and a separator, and a
    // plain flow or none; read here in one short pass.
    bool readRepeatedStart(std::string_view line, PlainDataLine& values) const {
        const std::size_t length = prefixLength_;
        if (length == 0 || line.size() < length + 3 || !startsWithPrefix(line.data())) return false;
        const char* const end = line.data() + line.size();
        return readDayAndFlow(line.data() + length, end, values) != nullptr;
    }
    // What follows the kept start, at `p`: a day of two digits and a separator, then
    // a plain flow or none, ended by the line's end at `end` or by a separator, blank
    // or slash. The three characters of the day lie before `end`; the flow is read
    // no further than it. Gives the values and where the flow stopped, or null for
    // any other line. A line that ends after the day's separator goes the general
    // way, which ends the record there.
    const char* readDayAndFlow(const char* p, const char* end, PlainDataLine& values) const {
        const unsigned tens = static_cast<unsigned char>(p[0]) - static_cast<unsigned>('0');
        const unsigned ones = static_cast<unsigned char>(p[1]) - static_cast<unsigned>('0');
        if (tens > 9 || ones > 9 || DATA_LINE_CLASS(p[2]) != kSeparator || p + 3 == end) return nullptr;
        p += 3;
        values = {year_, month_, static_cast<std::int32_t>(10 * tens + ones), DATA_LINE_CLASS(*p) != kSeparator, 0.0f};
        if (!values.flowGiven) return p;
        const char* stop = scanPlainDecimal(p, end, values.flow);
        return endsPlainFlow(stop, end) ? stop : nullptr;
    }
    // Where the line feed is among the 8 characters from `p`, or null.
    static const char* lineFeedNear(const char* p) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        const std::uint64_t x = word ^ 0x0A0A0A0A0A0A0A0AULL;  // a line feed's byte becomes 0
        const std::uint64_t zero = (x - 0x0101010101010101ULL) & ~x & 0x8080808080808080ULL;
        if constexpr (std::endian::native != std::endian::little)
            return static_cast<const char*>(std::memchr(p, '\n', 8));
        return zero == 0 ? nullptr : p + std::countr_zero(zero) / 8;
    }
    // Whether a plain number read up to `stop` (null: none) is the whole flow: the
    // line ends there, at `end`, or a separator, blank or slash follows.
    static bool endsPlainFlow(const char* stop, const char* end) {
        return stop != nullptr &&
               (stop == end || DATA_LINE_CLASS(*stop) == kSeparator || DATA_LINE_CLASS(*stop) == kStop);
    }
    // Any line of the usual shape; keeps its start through the month.
    bool readAnyStart(std::string_view line, PlainDataLine& values);
    // Whether the line begins with the kept start; compared eight characters at a time.
    bool startsWithPrefix(const char* line) const { return startsWith(line, prefix_, prefixLength_); }
    static bool startsWith(const char* line, const char* prefix, std::size_t length) {
        std::uint64_t a, b;
        if (length < 8) return std::memcmp(line, prefix, length) == 0;
        for (std::size_t i = 0; i + 8 < length; i += 8) {
            std::memcpy(&a, line + i, 8);
            std::memcpy(&b, prefix + i, 8);
            if (a != b) return false;
        }
        // The last eight characters, which may overlap the words before.
        std::memcpy(&a, line + length - 8, 8);
        std::memcpy(&b, prefix + length - 8, 8);
        return a == b;
    }

    char prefix_[PREFIX_CAPACITY];
    std::size_t prefixLength_ = 0;  // 0: nothing kept
    std::size_t siteLength_ = 0;    // of the kept start's agency and site with their separators
    std::int32_t year_ = 0;
    std::int32_t month_ = 0;
};

// The general way, for any data line: the free-form read with the data-line
// separators. A line that fills the date gives its values; one that does not is
// skipped; a line that ends before its first value ends the record. A value that is
// no number is an InputError naming `source` and `lineNumber`.
enum class DataLineKind { Values, Skipped, EndsRecord };
struct GeneralDataLine {
    DataLineKind kind = DataLineKind::Skipped;
    PlainDataLine values;  // with kind Values
};
GeneralDataLine readDataLine(std::string_view line, const std::string& source, std::int64_t lineNumber);

}  // namespace kesp
