#include "driver/dialogue.h"

#include "text/reading.h"
#include "text/render.h"

namespace kesp {

namespace {
const Layout wholeLine("(A)");
}

void askStreamflowFileName(Console& console, RunSettings& settings) {
    do {
        writeFreeForm(console.out, {"GIVE THE NAME OF THE STREAMFLOW DAILY-VALUES  "});
        writeFreeForm(console.out, {"FILE  (the program is case-sensitive)         "});
        writeFreeForm(console.out, {"(Example file that is included: \"Indian.txt\") "});
        Target name[] = {{settings.streamflowFileName, 16}};
        readFixedLayout(console.in, wholeLine, name);
    } while (textEquals(settings.streamflowFileName, ""));
}

bool readYesNo(Console& console) {
    std::string answerLine;
    Target answer[] = {{answerLine, 80}};
    readFixedLayout(console.in, wholeLine, answer);
    return !textEquals(answerLine, "n");
}

}  // namespace kesp
