#include "text/csv.h"

#include <algorithm>
#include <charconv>
#include <cmath>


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

CsvTable& CsvTable::integer(std::int64_t value) {
    char digits[24];
    field(std::string_view(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits)));
    return *this;
}

CsvTable& CsvTable::real(float value) {
    if (!std::isfinite(value)) return empty();
    char digits[32];
    // A whole flow below 100,000, as most are: its digits are its shortest form (from
    // 100,000 on a round value may be shorter with an exponent, as 1e+05).
    if (value != 0.0f && std::fabs(value) < 100000.0f && value == std::trunc(value)) {
        const auto whole = static_cast<int>(value);
        field(std::string_view(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, whole).ptr - digits)));
        return *this;
    }
    field(std::string_view(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits)));
    return *this;
}

CsvTable& CsvTable::realUnless(float value, float missing) { return value == missing ? empty() : real(value); }

std::string isoDate(std::int32_t year, int month, int day) {
    std::string text;
    auto put = [&](int value, int width) {
        char digits[12];
        const std::string_view written(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits));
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

CsvTable& CsvTable::date(std::int32_t year, int month, int day) {
    if (year < 0 || year > 9999 || month < 0 || month > 99 || day < 0 || day > 99) {
        field(isoDate(year, month, day));
        return *this;
    }
    // The usual date, written in place: every day of the period has one.
    char text[10];
    for (int i = 3; i >= 0; --i, year /= 10) text[i] = static_cast<char>('0' + year % 10);
    text[4] = text[7] = '-';
    text[5] = static_cast<char>('0' + month / 10);
    text[6] = static_cast<char>('0' + month % 10);
    text[8] = static_cast<char>('0' + day / 10);
    text[9] = static_cast<char>('0' + day % 10);
    field(std::string_view(text, sizeof text));
    return *this;
}

CsvTable& CsvTable::yesNo(bool value) {
    field(value ? "true" : "false");
    return *this;
}

CsvTable& CsvTable::empty() {
    field("");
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
