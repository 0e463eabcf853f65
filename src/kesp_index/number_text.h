// Numbers as kesp-index's texts show them.
#pragma once

#include <charconv>
#include <string>

namespace kesp {

// A value with `decimals` decimals ("45.20"); the buffer holds any double.
inline std::string fixedText(double value, int decimals) {
    char text[400];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    return std::string(text, end);
}

}  // namespace kesp
