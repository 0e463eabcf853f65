#include "driver/dialogue.h"

#include "text/render.h"

namespace kesp {

void askStreamflowFileName(Console& console, RunSettings& settings) {
    do {
        writeFreeForm(console.out, {"GIVE THE NAME OF THE STREAMFLOW DAILY-VALUES  "});
        writeFreeForm(console.out, {"FILE  (the program is case-sensitive)         "});
        writeFreeForm(console.out, {"(Example file that is included: \"Indian.txt\") "});
        readAnswerLine(console, settings.streamflowFileName, 16);
    } while (textEquals(settings.streamflowFileName, ""));
}

}  // namespace kesp
