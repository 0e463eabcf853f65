#include "kesp_report/record_notes.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <memory>

#include "record/calendar.h"
#include "text/spare_block.h"

namespace kesp {

namespace {

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Digits alone, as a number; -1 for anything else.
int digits(std::string_view text) {
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return text.empty() ? -1 : value;
}

// YYYY-MM-DD as a calendar day number, or false.
bool dayOf(std::string_view date, std::int32_t& day) {
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
    const int year = digits(date.substr(0, 4)), month = digits(date.substr(5, 2)),
              dayOfMonth = digits(date.substr(8, 2));
    if (year < 0 || month < 1 || month > 12 || dayOfMonth < 1 || dayOfMonth > daysInMonth(year, month)) return false;
    day = dayNumber(year, month, dayOfMonth);
    return true;
}

// Codes joined by colons, blanks around them allowed; a code of other letters or
// with blanks inside it ("P e") flags nothing.
unsigned char qualifierFlags(std::string_view codes) {
    if (codes.empty()) return 0;  // as in most records
    unsigned char flags = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= codes.size(); ++i) {
        if (i < codes.size() && codes[i] != ':') continue;
        std::string_view code = codes.substr(start, i - start);
        if (code.size() != 1) code = trimmed(code);
        if (code.size() == 1) flags |= code[0] == 'P' ? kProvisional : code[0] == 'e' ? kEstimated : 0;
        start = i + 1;
    }
    return flags;
}

// The bytes of `word` equal to `c`, each as its high bit: the lowest of them
// exactly; above a byte equal to `c` a byte of c ^ 1 may show too (the borrow of
// the subtraction), so that none shows where none is, and never fewer than are.
std::uint64_t bytesEqualFromBelow(std::uint64_t word, char c) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
    const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
    return (x - kOnes) & ~x & kHigh;
}

// Where, in the eight characters from `at`, the line's first line feed is and its
// qualifier begins (after the first tab, or at the line feed where there is none
// before it); lineFeed -1 where the eight do not hold the line's end with at most
// one tab before it, or fewer than eight are left.
struct ShortEnd {
    int lineFeed = -1;
    int codes = 0;
};
ShortEnd shortEnd(const char* at, const char* end) {
    if (end - at < 8) return {};
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    const std::uint64_t feeds = bytesEqualFromBelow(word, '\n');
    if (feeds == 0) return {};
    const int lineFeed = std::countr_zero(feeds) / 8;
    // The tabs before the line feed (the bits below its own; the other line feeds'
    // bits above it are no tabs): none, or one that begins the qualifier. Where a
    // tab shows twice, one of them perhaps only the borrow's, the longer way decides.
    const std::uint64_t tabs = bytesEqualFromBelow(word, '\t') & (feeds - 1);
    if (tabs == 0) return {lineFeed, lineFeed};
    if ((tabs & (tabs - 1)) != 0) return {};
    return {lineFeed, std::countr_zero(tabs) / 8 + 1};
}

// The characters up to the line feed and with it, from `at` to a line feed
// within eight characters, where the line holds a flow, a tab and nothing more
// there; else 0.
std::size_t unqualifiedLength(const char* at, const char* end) {
    static_assert(std::endian::native == std::endian::little);  // the first character the lowest byte
    if (end - at < 8) return 0;
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    // The first character below 11 (a tab 9, a line feed 10, or another control
    // character), exactly, found by the borrow of a subtraction: a tab there,
    // and a line feed after it within the eight.
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
    const std::uint64_t below11 = (word - kOnes * 11) & ~word & kHigh;
    if (below11 == 0) return 0;
    const int tab = std::countr_zero(below11) - 7;  // its first bit
    if (tab > 48 || ((word >> tab) & 0xFFFF) != ('\n' << 8 | '\t')) return 0;
    return static_cast<std::size_t>(tab / 8 + 2);
}

// "# station NUMBER NAME": the number and the name, or false.
bool stationComment(std::string_view line, StationIdentity& station) {
    std::string_view rest = trimmed(line.substr(1));
    for (std::string_view word : {"station", "STATION", "Station"}) {
        if (rest.size() <= word.size() || !rest.starts_with(word) ||
            (rest[word.size()] != ' ' && rest[word.size()] != '\t'))
            continue;
        rest = trimmed(rest.substr(word.size()));
        const std::size_t end = rest.find_first_of(" \t");
        station.number = std::string(rest.substr(0, end));
        station.name = end == std::string_view::npos ? std::string() : std::string(trimmed(rest.substr(end)));
        return !station.number.empty();
    }
    return false;
}

}  // namespace

RecordScanner::RecordScanner(std::int32_t firstDay, std::int32_t days, bool shortWay)
    : firstDay_(firstDay), shortWay_(shortWay) {
    notes_.qualifiers.assign(static_cast<std::size_t>(std::max(days, 0)), 0);
}

void RecordScanner::addText(std::string_view text) {
    if (part_ == Part::Ended) return;
    if (!partial_.empty()) {
        const std::size_t newline = text.find('\n');
        partial_.append(text.substr(0, newline));
        if (newline == std::string_view::npos) return;
        line(partial_);
        partial_.clear();
        text.remove_prefix(newline + 1);
    }
    for (;;) {
        if (part_ == Part::Data && shortWay_) text.remove_prefix(repeatedLines(text));
        const void* found = std::memchr(text.data(), '\n', text.size());
        if (found == nullptr) break;
        const auto length = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        line(text.substr(0, length));
        text.remove_prefix(length + 1);
    }
    partial_.assign(text);
}

RecordNotes RecordScanner::finish() {
    if (!partial_.empty()) line(partial_);
    partial_.clear();
    if (notes_.station.number.empty()) notes_.station.number = commented_.number;
    if (commented_.number == notes_.station.number) notes_.station.name = commented_.name;
    return std::move(notes_);
}

void RecordScanner::line(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    switch (part_) {
        case Part::Heading:
            if (line.starts_with("#") && commented_.number.empty()) stationComment(line, commented_);
            if (line.starts_with("agency")) part_ = Part::FormatLine;
            return;
        case Part::FormatLine: part_ = Part::Data; return;
        case Part::Data:
            // The record ends at a blank line, as kesp reads it.
            if (line.empty() || ((line[0] == ' ' || line[0] == '\t') && trimmed(line).empty())) {
                part_ = Part::Ended;
                return;
            }
            dataLine(line);
            return;
        case Part::Ended: return;
    }
}

void RecordScanner::dataLine(std::string_view line) {
    // Most lines repeat the agency, site, year and month of the line before: their
    // day follows from its two digits, and their flow and qualifier begin after it.
    const std::size_t kept = keptLength_;
    if (shortWay_ && kept > 0 && line.size() >= kept + 3 && startsWithKept(line) && line[kept + 2] == '\t') {
        const unsigned tens = static_cast<unsigned char>(line[kept]) - static_cast<unsigned>('0');
        const unsigned ones = static_cast<unsigned char>(line[kept + 1]) - static_cast<unsigned>('0');
        const auto dayOfMonth = static_cast<std::int32_t>(tens * 10 + ones);
        if (tens <= 9 && ones <= 9 && dayOfMonth >= 1 && dayOfMonth <= monthDays_) {
            qualify(monthStart_ + dayOfMonth - 1, line, kept + 3);
            return;
        }
    }
    // agency TAB site TAB YYYY-MM-DD TAB flow [TAB qualifier [TAB ...]]
    const char* const end = line.data() + line.size();
    auto tabAfter = [end](const char* p) {
        while (p < end && *p != '\t') ++p;
        return p;
    };
    const char* const siteEnd = tabAfter(line.data());
    if (siteEnd == end) return;
    const char* const date = tabAfter(siteEnd + 1) + 1;
    if (end - date < 11 || date[4] != '-' || date[7] != '-' || date[10] != '\t') return;
    std::int32_t day = 0;
    if (!dayOf(std::string_view(date, 10), day)) return;
    const int year = digits(std::string_view(date, 4)), month = digits(std::string_view(date + 5, 2));
    monthStart_ = dayNumber(year, month, 1);
    monthDays_ = daysInMonth(year, month);
    // The start of the line up to its day, for the lines after it.
    keptLength_ = 0;
    if (const auto length = static_cast<std::size_t>(date + 8 - line.data()); length <= sizeof kept_) {
        std::memcpy(kept_, line.data(), length);
        keptLength_ = length;
    }
    if (!siteSeen_) {  // the first data line's
        const std::string_view site =
            trimmed(std::string_view(siteEnd + 1, static_cast<std::size_t>(date - 1 - siteEnd - 1)));
        if (!site.empty()) notes_.station.number = std::string(site);
        siteSeen_ = !site.empty();
    }
    qualify(day, line, static_cast<std::size_t>(date + 11 - line.data()));
}

std::size_t RecordScanner::repeatedLines(std::string_view text) {
    // Each line as dataLine's short way takes it, read straight from the text: the
    // line's end found by the scan of its flow and qualifier, not by a search first.
    const std::size_t kept = keptLength_;
    if (kept == 0) return 0;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;
    // The kept start, of 8 to 24 characters as in every record seen, as three words
    // held through the loop (overlapping where it is shorter): a line repeats it
    // when its three words at the same places are the same.
    const bool inWords = kept >= 8 && kept <= 24;
    const std::size_t middle = std::min<std::size_t>(8, kept - 8), last = kept - 8;
    std::uint64_t first8 = 0, middle8 = 0, last8 = 0;
    if (inWords) {
        std::memcpy(&first8, kept_, 8);
        std::memcpy(&middle8, kept_ + middle, 8);
        std::memcpy(&last8, kept_ + last, 8);
    }
    const auto repeats = [&](const char* line) {
        if (!inWords) return startsWithKept(std::string_view(line, kept));
        std::uint64_t a, b, c;
        std::memcpy(&a, line, 8);
        std::memcpy(&b, line + middle, 8);
        std::memcpy(&c, line + last, 8);
        return ((a ^ first8) | (b ^ middle8) | (c ^ last8)) == 0;
    };
    // The day of the month of the line at `line`, if within `monthDays` and followed by a tab; else 0.
    const auto dayAt = [kept](const char* line, std::int32_t monthDays) {
        const unsigned tens = static_cast<unsigned char>(line[kept]) - static_cast<unsigned>('0');
        const unsigned ones = static_cast<unsigned char>(line[kept + 1]) - static_cast<unsigned>('0');
        const auto dayOfMonth = static_cast<std::int32_t>(tens * 10 + ones);
        if (tens > 9 || ones > 9 || dayOfMonth < 1 || dayOfMonth > monthDays || line[kept + 2] != '\t') return 0;
        return dayOfMonth;
    };
    // The kept start with the month after its own, in words as the kept one, which
    // the first line of that month repeats: "YYYY-MM-" is the last 8 characters.
    std::uint64_t nextFirst8 = 0, nextMiddle8 = 0, nextLast8 = 0;
    std::int32_t nextYear = 0, nextMonth = 0;
    const auto prepareNext = [&] {
        const char* const date = kept_ + kept - 8;
        const int year = digits(std::string_view(date, 4)), month = digits(std::string_view(date + 5, 2));
        nextYear = month == 12 ? year + 1 : year;
        nextMonth = month == 12 ? 1 : month + 1;
        if (nextYear > 9999) return false;  // no longer a date of four digits
        char next[24];
        std::memcpy(next, kept_, kept);
        char* at = next + kept - 8;
        for (int i = 3, y = nextYear; i >= 0; --i, y /= 10) at[i] = static_cast<char>('0' + y % 10);
        at[5] = static_cast<char>('0' + nextMonth / 10);
        at[6] = static_cast<char>('0' + nextMonth % 10);
        std::memcpy(&nextFirst8, next, 8);
        std::memcpy(&nextMiddle8, next + middle, 8);
        std::memcpy(&nextLast8, next + last, 8);
        return true;
    };
    bool nextGiven = inWords && prepareNext();
    unsigned char* const qualifiers = notes_.qualifiers.data();
    const std::uint64_t days = notes_.qualifiers.size();
    std::int64_t dayBefore = std::int64_t{monthStart_} - 1 - firstDay_;  // the month's day 0
    while (static_cast<std::size_t>(end - p) >= kept + 3) {
        std::int32_t dayOfMonth = 0;  // 0: not read
        if (repeats(p)) {
            if (p[kept + 2] != '\t') break;
            // In a month none of whose days has a qualifier yet, a line that gives
            // none changes nothing, whatever its day: that is read only when needed.
            if (lastMarked_ > dayBefore) {
                dayOfMonth = dayAt(p, monthDays_);
                if (dayOfMonth == 0) break;
            } else if (const std::size_t length = unqualifiedLength(p + kept + 3, end); length != 0) {
                p += kept + 3 + length;
                continue;
            }
        } else {
            // The first line of the next month, of a good day: it is kept instead,
            // as the general way would keep it.
            if (!nextGiven) break;
            std::uint64_t a, b, c;
            std::memcpy(&a, p, 8);
            std::memcpy(&b, p + middle, 8);
            std::memcpy(&c, p + last, 8);
            if (((a ^ nextFirst8) | (b ^ nextMiddle8) | (c ^ nextLast8)) != 0) break;
            const std::int32_t nextDays = daysInMonth(nextYear, nextMonth);
            dayOfMonth = dayAt(p, nextDays);
            if (dayOfMonth == 0) break;
            std::memcpy(kept_, p, kept);
            first8 = nextFirst8, middle8 = nextMiddle8, last8 = nextLast8;
            monthStart_ += monthDays_;
            monthDays_ = nextDays;
            dayBefore = std::int64_t{monthStart_} - 1 - firstDay_;
            nextGiven = prepareNext();
        }
        const char* q = p + kept + 3;
        unsigned char flags = 0;
        // The usual end of a line within the next eight characters: its flow, then
        // the line feed, or a tab, a qualifier (perhaps none) and the line feed.
        if (const ShortEnd e = shortEnd(q, end); e.lineFeed >= 0) {
            const char* const codes = q + e.codes;
            const char* codesEnd = q + e.lineFeed;
            if (codesEnd > codes && codesEnd[-1] == '\r') --codesEnd;
            if (codesEnd > codes)
                flags = qualifierFlags(std::string_view(codes, static_cast<std::size_t>(codesEnd - codes)));
            if (flags != 0 || dayOfMonth != 0) {
                if (dayOfMonth == 0 && (dayOfMonth = dayAt(p, monthDays_)) == 0) break;
                // The day's place among the notes' days, of the month held through the loop.
                if (const std::int64_t at = dayBefore + dayOfMonth; static_cast<std::uint64_t>(at) < days) {
                    qualifiers[at] = flags;
                    if (flags != 0) lastMarked_ = std::max(lastMarked_, at);
                }
            }
            p = q + e.lineFeed + 1;
            continue;
        }
        if (dayOfMonth == 0 && (dayOfMonth = dayAt(p, monthDays_)) == 0) break;
        // The flow, up to a tab or the line's end.
        while (q < end && *q != '\t' && *q != '\n') ++q;
        if (q == end) break;
        if (*q == '\t') {
            const char* const start = ++q;
            while (q < end && *q != '\t' && *q != '\n') ++q;
            if (q == end) break;
            const char* codesEnd = q;
            if (*q == '\t') {
                q = static_cast<const char*>(std::memchr(q, '\n', static_cast<std::size_t>(end - q)));
                if (q == nullptr) break;
            } else if (codesEnd > start && codesEnd[-1] == '\r') {
                --codesEnd;  // the CR of a CR LF, which ends the line
            }
            // Most records leave the field empty on most days: no call for it.
            if (codesEnd != start)
                flags = qualifierFlags(std::string_view(start, static_cast<std::size_t>(codesEnd - start)));
        }
        setQualifier(monthStart_ + dayOfMonth - 1, flags);
        p = q + 1;
    }
    return static_cast<std::size_t>(p - begin);
}

bool RecordScanner::startsWithKept(std::string_view line) const {
    // A word at a time, the last word ending with the kept text (which has 8
    // characters of its date at least).
    const std::size_t kept = keptLength_;
    std::uint64_t differ = 0;
    for (std::size_t at = 0;; at += 8) {
        const std::size_t from = std::min(at, kept - 8);
        std::uint64_t a, b;
        std::memcpy(&a, line.data() + from, 8);
        std::memcpy(&b, kept_ + from, 8);
        differ |= a ^ b;
        if (from == kept - 8) return differ == 0;
    }
}

void RecordScanner::qualify(std::int32_t day, std::string_view line, std::size_t flow) {
    const std::int64_t at = std::int64_t{day} - firstDay_;
    if (at < 0 || at >= static_cast<std::int64_t>(notes_.qualifiers.size())) return;
    // The qualifier: the field after the flow's, both short.
    const char* const end = line.data() + line.size();
    const char* p = line.data() + flow;
    while (p < end && *p != '\t') ++p;
    unsigned char flags = 0;
    if (p < end && ++p < end) {
        const char* const start = p;
        while (p < end && *p != '\t') ++p;
        flags = qualifierFlags(std::string_view(start, static_cast<std::size_t>(p - start)));
    }
    notes_.qualifiers[static_cast<std::size_t>(at)] = flags;
    if (flags != 0) lastMarked_ = std::max(lastMarked_, at);
}

void RecordScanner::setQualifier(std::int32_t day, unsigned char flags) {
    const std::int64_t at = std::int64_t{day} - firstDay_;
    if (at >= 0 && at < static_cast<std::int64_t>(notes_.qualifiers.size())) {
        notes_.qualifiers[static_cast<std::size_t>(at)] = flags;
        if (flags != 0) lastMarked_ = std::max(lastMarked_, at);
    }
}

RecordNotes scanRecordNotes(std::string_view text, std::int32_t firstDay, std::int32_t days) {
    RecordScanner scanner(firstDay, days);
    scanner.addText(text);
    return scanner.finish();
}

RecordNotes readRecordNotes(const std::filesystem::path& path, std::int32_t firstDay, std::int32_t days) {
    RecordScanner scanner(firstDay, days);
    std::ifstream in(path, std::ios::binary);
    // The block the run's reading left, whose first part that reading touched.
    const SpareBlock block = takeSpareBlock();
    constexpr std::size_t kBlock = 1 << 16;
    static_assert(kBlock <= SPARE_BLOCK_SIZE);
    while (in) {
        in.read(block.get(), kBlock);
        scanner.addText(std::string_view(block.get(), static_cast<std::size_t>(in.gcount())));
    }
    return scanner.finish();
}

RecordNotes notesOfDays(RecordNotes notes, std::int32_t notesFirst, std::int32_t first, std::int32_t days) {
    // Shifted within their own vector, which holds the days asked for in the usual
    // case (a series within the period of the notes): no other memory is touched.
    std::vector<unsigned char>& q = notes.qualifiers;
    const auto count = static_cast<std::size_t>(std::max(days, 0));
    const std::int64_t shift = std::int64_t{first} - notesFirst;
    if (shift >= 0) {
        q.erase(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(
                                           std::min<std::int64_t>(shift, static_cast<std::int64_t>(q.size()))));
    } else {
        q.insert(q.begin(), static_cast<std::size_t>(std::min<std::int64_t>(-shift, static_cast<std::int64_t>(count))),
                 0);
    }
    q.resize(count, 0);
    return notes;
}

}  // namespace kesp
