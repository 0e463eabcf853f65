/*
 * Builds the new text of a station table, and the value field that goes into it, without touching
 * a file. withTableEntry checks the name and field first, then takes one of three ways: a fresh
 * table under the heading, a replacement within the line that has the name, or a line added at the
 * end. linesOf supplies offsets rather than copies, so that what is not replaced is carried over
 * byte for byte, mixed line ends included. tableValueField makes a field of exactly the width that
 * withTableEntry demands.
 */
#include "station/table_edit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "text/diagnostic.h"

namespace kesp {

namespace {

bool holdsControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Without the cast, bytes of 0x80 and above would be negative where char is signed, and so
        // count as control characters.
        const unsigned char u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

// Cuts as well as pads, so that a line of any length can be compared by its name columns.
std::string blankPadded(std::string_view text, std::size_t width) {
    std::string padded(text.substr(0, width));
    padded.resize(width, ' ');
    return padded;
}

// A line of the text: where it begins, where its content ends and where its line
// end (LF or CR LF, or none for a last line without one) ends.
struct Line {
    std::size_t begin, contentEnd, end;
};

std::vector<Line> linesOf(std::string_view text) {
    std::vector<Line> lines;
    // A final newline gives no empty last line. "a\r\nb" yields {0, 1, 3} and {3, 4, 4}.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t newline = text.find('\n', at);
        if (newline == std::string_view::npos) {
            lines.push_back({at, text.size(), text.size()});
            break;
        }
        const std::size_t contentEnd = newline > at && text[newline - 1] == '\r' ? newline - 1 : newline;
        lines.push_back({at, contentEnd, newline + 1});
        at = newline + 1;
    }
    return lines;
}

}  // namespace

std::string withTableEntry(std::optional<std::string_view> existing, std::string_view name, std::string_view valueField,
                           const TableHeading& heading) {
    if (name.empty()) throw TableEditError("an empty name cannot name a daily-values file in the table");
    if (name.size() > STATION_NAME_COLUMNS)
        throw TableEditError("the name " + quoted(name) + " is longer than the " +
                             std::to_string(STATION_NAME_COLUMNS) +
                             " columns of a table line, so kesp could never match it");
    if (holdsControlCharacter(name))
        throw TableEditError("the name " + quoted(name) + " holds a control character, which a table line cannot hold");
    if (valueField.size() != STATION_VALUE_COLUMNS || holdsControlCharacter(valueField))
        throw TableEditError("the value field " + quoted(valueField) + " is not " +
                             std::to_string(STATION_VALUE_COLUMNS) + " plain characters");
    const std::string wanted = blankPadded(name, STATION_NAME_COLUMNS);
    const std::string entry = wanted + std::string(valueField);
    if (!existing) {
        std::string text;
        for (std::string_view line : heading) text.append(line).append("\r\n");
        return text + entry + "\r\n";
    }
    const std::string_view text = *existing;
    const std::vector<Line> lines = linesOf(text);
    for (std::size_t i = STATION_TABLE_HEADER_LINES; i < lines.size(); ++i) {
        const std::string_view content = text.substr(lines[i].begin, lines[i].contentEnd - lines[i].begin);
        if (blankPadded(content, STATION_NAME_COLUMNS) != wanted) continue;
        const std::size_t kept = STATION_NAME_COLUMNS + STATION_VALUE_COLUMNS;
        return std::string(text.substr(0, lines[i].begin)) + entry +
               std::string(content.size() > kept ? content.substr(kept) : std::string_view()) +
               std::string(text.substr(lines[i].contentEnd));
    }
    // The style of the last line end the file has.
    std::string lineEnd = "\r\n";
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        if (line->end > line->contentEnd) {
            lineEnd = std::string(text.substr(line->contentEnd, line->end - line->contentEnd));
            break;
        }
    std::string result(text);
    if (!lines.empty() && lines.back().end == lines.back().contentEnd) result += lineEnd;
    for (std::size_t count = lines.size(); count < STATION_TABLE_HEADER_LINES; ++count) result += lineEnd;
    return result + entry + lineEnd;
}

std::optional<std::string> tableValueField(double value, int mostDecimals, int leastDecimals) {
    if (!std::isfinite(value)) return std::nullopt;
    // For 1234.5 and at most 4 decimals, "1234.5000" has 9 characters, so 3 decimals are tried and
    // "1234.500" fills the 8 columns.
    for (int decimals = mostDecimals; decimals >= leastDecimals; --decimals) {
        char text[STATION_VALUE_COLUMNS + 2];
        const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
        if (error != std::errc()) continue;  // wider than the field and its point
        std::string field(text, end);
        // to_chars writes no point for 0 decimals. It is added before the size is checked, so
        // 1234567 fits as "1234567." and 12345678 does not.
        if (decimals == 0) field += '.';
        if (field.size() <= STATION_VALUE_COLUMNS)
            return std::string(STATION_VALUE_COLUMNS - field.size(), ' ') + field;
    }
    return std::nullopt;
}

}  // namespace kesp
