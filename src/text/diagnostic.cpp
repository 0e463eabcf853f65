/*
 * Turns text and numbers into the form messages show them in, and examines typed text. A warning
 * is worded first and then passes through diagnosticLine, which escapes control characters, so
 * that a line end within the text cannot split the message.
 */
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
    // Without a precision, to_chars gives the shortest text that reads back as the same float:
    // 0.1f becomes 0.1.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

std::string printable(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Compared unsigned, so bytes from 0x80 up, as in UTF-8 letters, pass unchanged.
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
            continue;
        }
        switch (c) {
            case '\0': shown += "\\0"; break;
            case '\t': shown += "\\t"; break;
            case '\r': shown += "\\r"; break;
            case '\n': shown += "\\n"; break;
            default: {
                static constexpr char kHex[] = "0123456789abcdef";
                shown += "\\x";
                // The high half goes first: byte 0x1B becomes \x1b.
                shown += kHex[byte >> 4];
                shown += kHex[byte & 0xF];
            }
        }
    }
    return shown;
}

std::string warningLine(std::string_view program, const Warning& warning) {
    return diagnosticLine(
        program, "warning: " + warning.source + ", line " + std::to_string(warning.line) + ": " + warning.what);
}

std::string diagnosticLine(std::string_view program, std::string_view text) {
    std::string line(program);
    line += ": ";
    line += printable(text);
    line += '\n';
    return line;
}

std::string_view trimmedBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    // An empty or all-blank text ends here, as the length below needs a character that is not
    // blank.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// One sign, one point and at least one digit: -.5 and 5. pass, while a lone sign, a lone point and
// 1e5 do not.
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
