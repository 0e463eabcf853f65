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
    if (rowStarted_) content_ += ',';
    rowStarted_ = true;
    content_.append(value);
}

CsvTable& CsvTable::text(std::string_view value) {
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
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
    field(isoDate(year, month, day));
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
    content_ += "\r\n";
    rowStarted_ = false;
    ++rows_;
}

}  // namespace kesp
