// Expected text as the program writes it: every line ending in CR LF.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace kesp::test {

inline std::string crlf(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) {
        text.append(line);
        text += "\r\n";
    }
    return text;
}

}  // namespace kesp::test
