/*
 * Reads typed answers as whole lines through the fixed-layout reader and turns one into yes or no.
 */
#include "text/console.h"

#include "text/diagnostic.h"

namespace kesp {

ReadResult readAnswerLine(Console& console, std::string& answer, std::size_t length, AtEndOfFile atEnd) {
    static constexpr Layout wholeLine("(A)");
    Target target[] = {{answer, length}};
    return readFixedLayout(console.in, wholeLine, target, atEnd);
}

bool readYesNo(Console& console) {
    std::string answerLine;
    readAnswerLine(console, answerLine, 80);
    const std::string_view answer = trimmedBlanks(answerLine);
    // Only this copy is lowered, so the warning quotes the answer as typed. The view points into
    // answerLine, which must stay unchanged while it is used.
    std::string word(answer);
    for (char& c : word) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (word == "n" || word == "no") return false;
    if (!word.empty() && word != "y" && word != "yes")
        writeWarning(console.warnings, console.in.name(), console.in.lineNumber(),
                     quoted(answer) + " is not y or n: taken as yes");
    return true;
}

}  // namespace kesp
