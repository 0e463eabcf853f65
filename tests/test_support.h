// Helpers shared by the unit tests.
#pragma once

#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>

#include "driver/console.h"
#include "text/reading.h"

namespace kesp::test {

// The lines joined, each ending in CR LF, as the program writes them.
inline std::string crlf(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) {
        text.append(line);
        text += "\r\n";
    }
    return text;
}

// A console whose answers are `answers` and whose messages are collected.
struct ScriptedConsole {
    explicit ScriptedConsole(std::string answers = "") : input(std::move(answers)), source(input, "the console") {}
    std::istringstream input;
    LineSource source;
    std::ostringstream output;
    Console console{source, output};

    std::string shown() const { return output.str(); }
};

}  // namespace kesp::test
