// Helpers shared by the unit tests.
#pragma once

#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>

#include "crlf.h"
#include "driver/console.h"
#include "text/reading.h"

namespace kesp::test {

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
