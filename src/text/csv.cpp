#include "text/csv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "text/fields.h"  // digitCount, eightDigits
#include "text/shortest_real.h"

namespace kesp {

CsvTable::CsvTable(std::initializer_list<std::string_view> header) {
    for (std::string_view name : header) text(name);
    endRow();
    rows_ = 0;
}

void CsvTable::field(std::string_view value) {
    if (rowLength_ + value.size() + 3 > sizeof row_) {  // a comma before, CR LF after
        // A long field: the row so far and the field go to the content as they are.
        content_.append(row_, rowLength_);
        rowLength_ = 0;
        if (rowStarted_) content_ += ',';
        rowStarted_ = true;
        content_.append(value);
        return;
    }
    // Most fields are a few characters: copied as such, without a call (and the
    // length kept aside, which the characters written could otherwise alias).
    std::size_t length = rowLength_;
    if (rowStarted_) row_[length++] = ',';
    rowStarted_ = true;
    for (char c : value) row_[length++] = c;
    rowLength_ = length;
}

CsvTable& CsvTable::text(std::string_view value) {
    const auto special = [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; };
    if (std::none_of(value.begin(), value.end(), special)) {
        field(value);
        return *this;
    }
    std::string quoted = "\"";
    for (char c : value) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    field(quoted);
    return *this;
}

char* CsvTable::startField(std::size_t room) {
    if (rowLength_ + room + 3 > sizeof row_) {  // a comma before, CR LF after
        content_.append(row_, rowLength_);
        rowLength_ = 0;
    }
    if (rowStarted_) row_[rowLength_++] = ',';
    rowStarted_ = true;
    return row_ + rowLength_;
}

CsvTable& CsvTable::integer(std::int64_t value) {
    constexpr std::size_t kLongest = 20;  // -9223372036854775808
    char* at = startField(kLongest);
    if (value <= -100000000 || value >= 100000000) {
        endField(std::to_chars(at, at + kLongest, value).ptr);
        return *this;
    }
    // Below eight digits, as the tables' counts, days and years are: the last of a
    // word of eight digits.
    if (value < 0) *at++ = '-';
    const auto magnitude = static_cast<std::uint32_t>(value < 0 ? -value : value);
    const int count = digitCount(magnitude);
    const std::uint64_t digits = eightDigits(magnitude) >> (8 * (8 - count));
    std::memcpy(at, &digits, 8);
    endField(at + count);
    return *this;
}

CsvTable& CsvTable::real(float value) {
    if (!std::isfinite(value)) return empty();
    endField(writeShortestReal(startField(SHORTEST_REAL_ROOM), value));
    return *this;
}

CsvTable& CsvTable::realUnless(float value, float missing) { return value == missing ? empty() : real(value); }

std::string isoDate(std::int32_t year, int month, int day) {
    std::string text;
    auto put = [&](int value, int width) {
        char digits[12];
        const std::string_view written(
            digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits));
        text.append(static_cast<std::size_t>(std::max(0, width - static_cast<int>(written.size()))), '0');
        text.append(written);
    };
    put(year, 4);
    text += '-';
    put(month, 2);
    text += '-';
    put(day, 2);
    return text;
}

char* writeIsoDateGenerally(char* out, std::int32_t year, int month, int day) {
    const std::string text = isoDate(year, month, day);
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

CsvTable& CsvTable::date(std::int32_t year, int month, int day) {
    endField(writeIsoDate(startField(ISO_DATE_ROOM), year, month, day));
    return *this;
}

CsvTable& CsvTable::yesNo(bool value) {
    char* const text = startField(5);
    std::memcpy(text, value ? "true" : "false", 5);
    endField(text + (value ? 4 : 5));
    return *this;
}

CsvTable& CsvTable::empty() {
    startField(0);
    return *this;
}

void CsvTable::endRow() {
    row_[rowLength_++] = '\r';  // field() leaves room for them
    row_[rowLength_++] = '\n';
    content_.append(row_, rowLength_);
    rowLength_ = 0;
    rowStarted_ = false;
    ++rows_;
}

}  // namespace kesp
