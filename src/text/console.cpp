#include "text/console.h"

namespace kesp {

ReadResult readAnswerLine(Console& console, std::string& answer, std::size_t length, AtEndOfFile atEnd) {
    static constexpr Layout wholeLine("(A)");
    Target target[] = {{answer, length}};
    return readFixedLayout(console.in, wholeLine, target, atEnd);
}

bool readYesNo(Console& console) {
    std::string answerLine;
    readAnswerLine(console, answerLine, 80);
    return !textEquals(answerLine, "n");
}

}  // namespace kesp
