/*
 * Asks on the console for the name of the daily-values file, repeats the question while the used
 * part of the answer is blank, and stores that part in the run settings. Warnings come after the
 * loop, so they concern the accepted answer and carry its line number.
 */
#include "driver/dialogue.h"

#include "text/diagnostic.h"
#include "text/input_file.h"
#include "text/render.h"

namespace kesp {

namespace {

constexpr std::size_t kNameLength = 16;  // the characters of the name that are used
// Enough of the answer to tell whether more than blanks follow the name.
constexpr std::size_t kAnswerRead = 256;

}  // namespace

void askStreamflowFileName(Console& console, RunSettings& settings) {
    std::string answer;
    do {
        writeFreeForm(console.out, {"GIVE THE NAME OF THE STREAMFLOW DAILY-VALUES  "});
        writeFreeForm(console.out, {"FILE  (the program is case-sensitive)         "});
        writeFreeForm(console.out, {"(Example file that is included: \"Indian.txt\") "});
        readAnswerLine(console, answer, kAnswerRead);
        settings.streamflowFileName = answer.substr(0, kNameLength);
    } while (textEquals(settings.streamflowFileName, ""));
    const std::string opened = withoutTrailingBlanks(settings.streamflowFileName);
    // Blanks typed after the sixteenth character do not make the name too long.
    if (withoutTrailingBlanks(answer).size() > kNameLength || console.in.lastLineCut())
        writeWarning(console.warnings, console.in.name(), console.in.lineNumber(),
                     "the file name typed is longer than 16 characters; only its first 16 are used: " + quoted(opened));
    // The loop has let no blank name through, so there is a first character to look at.
    if (opened.front() == ' ')
        writeWarning(console.warnings, console.in.name(), console.in.lineNumber(),
                     "the file name " + quoted(opened) + " begins with a blank, which is part of the name");
}

}  // namespace kesp
