// Tables for other tools: CSV as RFC 4180 has it (a header row, fields separated
// by commas, quoted where they need it, lines ended by CR LF), ISO dates, a point
// for decimals and an empty field for a value that is missing or incomplete.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "text/fields.h"         // digitCount, eightDigits, DIGIT_PAIRS
#include "text/shortest_real.h"  // writeShortestReal

namespace kesp {

// YYYY-MM-DD.
std::string isoDate(std::int32_t year, int month, int day);

// The same written at `out`, which has room for ISO_DATE_ROOM characters; returns
// the end. The usual date (years 0 to 9999) by a short way, inline and two digits
// at a time, as every day of a period has its date written; any other generally.
inline constexpr std::size_t ISO_DATE_ROOM = 36;  // "-2147483648-" and two more such
char* writeIsoDateGenerally(char* out, std::int32_t year, int month, int day);
inline char* writeIsoDate(char* out, std::int32_t year, int month, int day) {
    if (year < 0 || year > 9999 || month < 0 || month > 99 || day < 0 || day > 99)
        return writeIsoDateGenerally(out, year, month, day);
    std::memcpy(out, DIGIT_PAIRS + 2 * (year / 100), 2);
    std::memcpy(out + 2, DIGIT_PAIRS + 2 * (year % 100), 2);
    out[4] = out[7] = '-';
    std::memcpy(out + 5, DIGIT_PAIRS + 2 * month, 2);
    std::memcpy(out + 8, DIGIT_PAIRS + 2 * day, 2);
    return out + 10;
}

// The dates of a month's days, its first eight characters ("YYYY-MM-") made once:
// a table of the days writes one a row. Writes what writeIsoDate writes, any date
// it writes generally written so.
class MonthDates {
public:
    MonthDates(std::int32_t year, int month) : year_(year), month_(month) {
        if (year < 0 || year > 9999 || month < 0 || month > 99) return;
        char text[ISO_DATE_ROOM];
        writeIsoDate(text, year, month, 1);
        std::memcpy(&front_, text, 8);
    }
    char* write(char* out, int day) const {
        if (front_ == 0 || day < 0 || day > 99) return writeIsoDate(out, year_, month_, day);
        std::memcpy(out, &front_, 8);
        std::memcpy(out + 8, DIGIT_PAIRS + 2 * day, 2);
        return out + 10;
    }

private:
    std::int32_t year_;
    int month_;
    std::uint64_t front_ = 0;  // 0 where the date is written generally
};

// The fields of numbers written at `out`, each with room for the characters
// named beside it there (the short ways copy whole words, beyond their end);
// each returns its end. A real that is not finite is an empty field.
inline constexpr std::size_t CSV_INTEGER_ROOM = 20;  // -9223372036854775808
inline constexpr std::size_t CSV_REAL_ROOM = SHORTEST_REAL_ROOM;
inline constexpr std::size_t CSV_YES_NO_ROOM = 5;
char* writeCsvIntegerGenerally(char* out, std::int64_t value);
inline char* writeCsvInteger(char* out, std::int64_t value) {
    if (value <= -100000000 || value >= 100000000) return writeCsvIntegerGenerally(out, value);
    // Below eight digits, as the tables' counts, days and years are.
    if (value < 0) *out++ = '-';
    return writeWholeDigits(out, static_cast<std::uint32_t>(value < 0 ? -value : value));
}
// The shortest decimal that reads back as the same float. (Not written here: the
// shortest form's code, copied into every table's every real column, would crowd
// out what the compiler inlines elsewhere in the program.)
inline char* writeCsvReal(char* out, float value) { return writeFiniteShortestReal(out, value); }
inline char* writeYesNo(char* out, bool value) {
    std::memcpy(out, value ? "true" : "false", 5);
    return out + (value ? 4 : 5);
}

// The texts of a count, one after another, each stepped from the one before: its
// last digit one up where it is not a 9, else written anew. For a column that
// counts, as the days of a series; writes what writeCsvInteger writes.
class CsvCount {
public:
    explicit CsvCount(std::int64_t value) { set(value); }
    std::int64_t value() const { return value_; }
    // At `out`, with room for CSV_INTEGER_ROOM characters; returns the end.
    char* write(char* out) const {
        if (length_ == 0) return writeCsvInteger(out, value_);
        std::memcpy(out, &text_, 8);
        return out + length_;
    }
    void step() {
        if (++last_ > '9') {
            set(value_ + 1);
        } else {
            text_ += unit_;
            ++value_;
        }
    }

private:
    void set(std::int64_t value) {
        value_ = value;
        length_ = 0;  // written generally: negative, or of more than eight digits
        last_ = '9';  // and so written anew at the next step
        if (value < 0 || value >= 100000000 || std::endian::native != std::endian::little) return;
        char text[CSV_INTEGER_ROOM];
        length_ = static_cast<int>(writeCsvInteger(text, value) - text);
        std::memcpy(&text_, text, 8);
        last_ = text[length_ - 1];
        unit_ = std::uint64_t{1} << (8 * (length_ - 1));
    }
    std::int64_t value_ = 0;
    std::uint64_t text_ = 0;  // its characters, the first in the lowest byte
    std::uint64_t unit_ = 0;  // 1 in the byte of its last digit
    int length_ = 0;
    int last_ = 0;  // its last digit
};

class CsvRow;

// The fields of numbers and dates are written inline, in place in the row: a
// table of the days has a few hundred thousand.
class CsvTable {
public:
    explicit CsvTable(std::initializer_list<std::string_view> header);

    CsvTable& text(std::string_view value);  // quoted where it holds a comma, a quote or a line end
    CsvTable& integer(std::int64_t value);
    CsvTable& real(float value);  // the shortest decimal that reads back as the same float; empty if not finite
    CsvTable& realUnless(float value, float missing);       // empty for the value `missing`, else real
    CsvTable& date(std::int32_t year, int month, int day);  // YYYY-MM-DD
    CsvTable& yesNo(bool value);                            // true or false
    CsvTable& empty();
    void endRow();
    // A row of numbers and dates begun, whose fields then go one after another with
    // no check of room between them: `room` holds them all, the room of each field
    // and one more for its comma, and 2 for the line end. Not within a row.
    CsvRow row(std::size_t room);

    // The rows ended so far.
    const std::string& content() & {
        handOnEnded();
        return content_;
    }
    std::string content() && {  // handed on, not copied
        handOnEnded();
        return std::move(content_);
    }
    // The characters of the rows ended so far, as content().size() would count them.
    std::size_t size() const { return content_.size() + rowStart_; }
    void reserve(std::size_t characters) { content_.reserve(characters); }
    // Forgets the rows ended so far, once handed on, keeping their memory.
    void clear() {
        handOnEnded();
        content_.clear();
    }
    // What was made since the last take (the header first), handed on, so that a
    // table written as it goes is not held whole.
    std::string take() {
        handOnEnded();
        return std::exchange(content_, std::string());
    }
    std::size_t rows() const { return rows_; }

private:
    void field(std::string_view value);
    // Where a field of at most `room` characters goes, in the row, its comma before
    // it written; the field is taken up to `end`.
    char* startField(std::size_t room) {
        std::size_t length = rowLength_;                            // kept aside: the characters written could alias it
        if (length + room + 3 > sizeof row_) length = handOnRow();  // a comma before, CR LF after
        row_[length] = ',';  // written over by the field where the row has no field yet
        length += rowStarted_ ? 1 : 0;
        rowStarted_ = true;
        rowLength_ = length;
        return row_ + length;
    }
    void endField(const char* end) { rowLength_ = static_cast<std::size_t>(end - row_); }
    friend class CsvRow;
    std::size_t handOnRow();  // the rows ended and the row so far added to the content; returns 0
    void handOnEnded();       // the rows ended added to the content, the row being made kept
    std::string content_;
    // The rows ended and the row being made, added to the content when full or asked
    // for: tens of thousands of rows cost fewer additions so.
    char row_[4096];
    std::size_t rowLength_ = 0;  // the characters of row_ written
    std::size_t rowStart_ = 0;   // where the row being made begins in row_
    bool rowStarted_ = false;
    std::size_t rows_ = 0;
};

inline CsvTable& CsvTable::integer(std::int64_t value) {
    endField(writeCsvInteger(startField(CSV_INTEGER_ROOM), value));
    return *this;
}

inline CsvTable& CsvTable::realUnless(float value, float missing) { return value == missing ? empty() : real(value); }

inline CsvTable& CsvTable::date(std::int32_t year, int month, int day) {
    endField(writeIsoDate(startField(ISO_DATE_ROOM), year, month, day));
    return *this;
}

inline CsvTable& CsvTable::yesNo(bool value) {
    endField(writeYesNo(startField(CSV_YES_NO_ROOM), value));
    return *this;
}

inline CsvTable& CsvTable::empty() {
    startField(0);
    return *this;
}

// A real field's characters kept with its value, for a value that comes again in
// the next row: a peak's TA and QA are the TBC and QC of the peak before.
struct KeptReal {
    bool held = false;
    std::uint32_t bits = 0;  // of the value
    std::size_t length = 0;  // of its text
    char text[CSV_REAL_ROOM];
};

// The fields of a row as CsvTable writes them, where the room of the whole row
// was made at once (CsvTable::row): each field is then its comma and its
// characters, without the table's checks between them.
class CsvRow {
public:
    CsvRow& integer(std::int64_t value) { return put(writeCsvInteger(next(), value)); }
    CsvRow& real(float value) { return put(writeCsvReal(next(), value)); }
    // The same, copied from `kept` where it holds the same value bit for bit, else
    // written and kept there.
    CsvRow& real(float value, KeptReal& kept) {
        char* const at = next();
        const auto bits = std::bit_cast<std::uint32_t>(value);
        if (kept.held && kept.bits == bits) {
            std::memcpy(at, kept.text, CSV_REAL_ROOM);
            return put(at + kept.length);
        }
        char* const end = writeCsvReal(at, value);
        kept.held = true;
        kept.bits = bits;
        kept.length = static_cast<std::size_t>(end - at);
        std::memcpy(kept.text, at, CSV_REAL_ROOM);
        return put(end);
    }
    CsvRow& date(std::int32_t year, int month, int day) { return put(writeIsoDate(next(), year, month, day)); }
    CsvRow& date(const MonthDates& month, int day) { return put(month.write(next(), day)); }
    CsvRow& integer(const CsvCount& count) { return put(count.write(next())); }
    CsvRow& yesNo(bool value) { return put(writeYesNo(next(), value)); }
    CsvRow& empty() { return put(next()); }
    void end() {
        table_.endField(at_);
        table_.endRow();
    }

private:
    friend class CsvTable;
    CsvRow(CsvTable& table, char* at) : table_(table), at_(at) {}
    char* next() {
        *at_ = ',';  // written over by the first field
        at_ += started_ ? 1 : 0;
        started_ = true;
        return at_;
    }
    CsvRow& put(char* end) {
        at_ = end;
        return *this;
    }
    CsvTable& table_;
    char* at_;
    bool started_ = false;
};

inline CsvRow CsvTable::row(std::size_t room) {
    if (rowLength_ + room > sizeof row_) handOnRow();
    return CsvRow(*this, row_ + rowLength_);
}

}  // namespace kesp
