/*
 * Reads the typed answers line by line and reports doubtful ones on the warnings stream, so that
 * the dialogue's own output stays the same. Text and yes/no answers pass through readAnswerLine,
 * which takes the whole line.
 */
#include "dialogue/console.h"

#include "analysis/run_settings.h"
#include "text/diagnostic.h"
#include "text/input_file.h"

namespace kesp {

namespace {

constexpr std::size_t kAnswerLine = 80;  // the characters of a yes/no answer kept
// Enough of the file name's answer to tell whether more than blanks follow the name.
constexpr std::size_t kNameRead = 256;

// Names the line read last, so it has to be called before the next answer is read.
void warn(Console& console, std::string what) {
    console.warnings << warningLine(KESP_PROGRAM, {console.in.name(), console.in.lineNumber(), std::move(what)});
}

}  // namespace

ReadResult readAnswerLine(Console& console, std::string& answer, std::size_t length, AtEndOfFile atEnd) {
    static constexpr Layout wholeLine("(A)");
    Target target[] = {{answer, length}};
    return readFixedLayout(console.in, wholeLine, target, atEnd);
}

bool readYesNo(Console& console) {
    std::string answerLine;
    readAnswerLine(console, answerLine, kAnswerLine);
    const std::string_view answer = trimmedBlanks(answerLine);
    std::string word(answer);
    // Lowers A to Z alone, so the result does not depend on the locale; "  No " has become "no"
    // here.
    for (char& c : word) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (word == "n" || word == "no") return false;
    if (!word.empty() && word != "y" && word != "yes") warn(console, quoted(answer) + " is not y or n: taken as yes");
    return true;
}

std::string ConsoleAnswers::streamflowFileName() {
    std::string answer;
    readAnswerLine(console_, answer, kNameRead);
    const std::string opened = withoutTrailingBlanks(streamflowName(answer));
    // A blank name gets no warning, since the dialogue asks for it again.
    if (opened.empty()) return answer;
    if (withoutTrailingBlanks(answer).size() > STREAMFLOW_NAME_LENGTH)
        warn(console_,
             "the file name typed is longer than 16 characters; only its first 16 are used: " + quoted(opened));
    if (opened.front() == ' ')
        warn(console_, "the file name " + quoted(opened) + " begins with a blank, which is part of the name");
    return answer;
}

// Passes Report in place of the default Fatal, so that input which has run out can still end the
// run.
void ConsoleAnswers::closingLine() {
    std::string answerLine;
    readAnswerLine(console_, answerLine, kAnswerLine, AtEndOfFile::Report);
}

}  // namespace kesp
