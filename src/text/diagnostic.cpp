#include "text/diagnostic.h"

#include <charconv>

#include "text/numbers.h"

namespace kesp {

std::string quoted(std::string_view text) {
    std::string result = "\"";
    result.append(text.substr(0, QUOTED_TEXT_LIMIT));
    result += '"';
    if (text.size() > QUOTED_TEXT_LIMIT) result += "...";
    return result;
}

std::string shortestText(float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

std::string warningLine(std::string_view program, const Warning& warning) {
    std::string line(program);
    line += ": warning: " + warning.source + ", line " + std::to_string(warning.line) + ": " + warning.what + '\n';
    return line;
}

std::string_view trimmedBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool isPlainNumber(std::string_view text) {
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    bool digit = false;
    bool point = false;
    for (char c : text) {
        if (isDigit(c)) {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digit;
}

}  // namespace kesp
