#include "text/csv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace kesp {

CsvTable::CsvTable(std::initializer_list<std::string_view> header) {
    for (std::string_view name : header) text(name);
    endRow();
    rows_ = 0;
}

void CsvTable::field(std::string_view value) {
    if (rowLength_ + value.size() + 3 > sizeof row_) {  // a comma before, CR LF after
        // A long field: the row so far and the field go to the content as they are.
        handOnRow();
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

std::size_t CsvTable::handOnRow() {
    content_.append(row_, rowLength_);
    rowLength_ = rowStart_ = 0;
    return 0;
}

void CsvTable::handOnEnded() {
    if (rowStart_ == 0) return;
    content_.append(row_, rowStart_);
    std::memmove(row_, row_ + rowStart_, rowLength_ - rowStart_);
    rowLength_ -= rowStart_;
    rowStart_ = 0;
}

CsvTable& CsvTable::real(float value) {
    endField(writeCsvReal(startField(CSV_REAL_ROOM), value));
    return *this;
}

char* writeCsvIntegerGenerally(char* out, std::int64_t value) {
    return std::to_chars(out, out + CSV_INTEGER_ROOM, value).ptr;
}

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

void CsvTable::endRow() {
    if (!rowStarted_ && rowLength_ + 2 > sizeof row_) handOnRow();  // a row without fields; a field leaves room
    row_[rowLength_++] = '\r';
    row_[rowLength_++] = '\n';
    rowStart_ = rowLength_;
    rowStarted_ = false;
    ++rows_;
}

}  // namespace kesp
