// Helpers shared by the unit tests.
#pragma once

#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>

#include "crlf.h"
#include "dialogue/console.h"
#include "text/reading.h"

namespace kesp::test {

// A console whose answers are `answers` and whose messages are collected.
struct ScriptedConsole {
    explicit ScriptedConsole(std::string answers = "") : input(std::move(answers)), source(input, "the console") {}
    std::istringstream input;
    LineSource source;
    std::ostringstream output;
    std::ostringstream warned;
    Console console{source, output, warned};

    std::string shown() const { return output.str(); }
    std::string warnings() const { return warned.str(); }
};

}  // namespace kesp::test
