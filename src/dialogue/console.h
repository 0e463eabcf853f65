// The console of a run: the answers typed, the messages shown and the warnings
// given on the side; and the answers to the questions read from it by the rules of
// the dialogue.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

#include "dialogue/answers.h"
#include "text/line_source.h"
#include "text/reading.h"

namespace kesp {

// The name of the program in front of what it says on standard error.
inline constexpr const char* KESP_PROGRAM = "kesp";

struct Console {
    LineSource& in;
    std::ostream& out;
    std::ostream& warnings;  // standard error: findings that do not change the dialogue
};

// Reads one answer as a whole line into a text of `length` characters: blanks,
// commas and further words are part of it; it is blank-padded or cut.
ReadResult readAnswerLine(Console& console, std::string& answer, std::size_t length,
                          AtEndOfFile atEnd = AtEndOfFile::Fatal);

// Reads one answer line; false (no) for n or no in any letter case with blanks
// around it, true (yes) for every other line, an empty one included. An answer
// that is neither a yes nor a no word gets a warning.
bool readYesNo(Console& console);

// The answers typed at the console: whole lines for the file name and the yes/no
// questions, free-form numbers for the others.
class ConsoleAnswers : public Answers {
public:
    explicit ConsoleAnswers(Console& console) : console_(console) {}
    std::string streamflowFileName() override;
    std::int32_t startYear() override { return number<std::int32_t>(); }
    std::int32_t endYear() override { return number<std::int32_t>(); }
    bool zeroFlowsToDefault() override { return readYesNo(console_); }
    float zeroFlow() override { return number<float>(); }
    bool indexFromFile() override { return readYesNo(console_); }
    float recessionIndex() override { return number<float>(); }
    bool defaultRequirement() override { return readYesNo(console_); }
    std::int32_t requirementIncrease() override { return number<std::int32_t>(); }
    void closingLine() override;
    Warning about(std::string what) const override {
        return {console_.in.name(), console_.in.lineNumber(), std::move(what)};
    }

private:
    template <typename T>
    T number() {
        T value{};
        Target answer[] = {{value}};
        readFreeForm(console_.in, answer);
        return value;
    }
    Console& console_;
};

}  // namespace kesp
