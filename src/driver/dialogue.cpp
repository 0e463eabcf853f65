#include "driver/dialogue.h"

#include "text/diagnostic.h"
#include "text/input_file.h"
#include "text/render.h"

namespace kesp {

namespace {

constexpr std::size_t kNameLength = 16;  // the characters of the name that are used
// The whole answer, to tell whether it is longer than the name kept.
constexpr std::size_t kAnswerRead = LineSource::LONGEST_LINE;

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
    const std::string typed = withoutTrailingBlanks(answer);
    if (typed.size() > kNameLength)
        writeWarning(console.warnings, console.in.name(), console.in.lineNumber(),
                     "the file name typed has " + std::to_string(typed.size()) +
                         " characters; only its first 16 are used: " + quoted(opened));
    if (opened.front() == ' ')
        writeWarning(console.warnings, console.in.name(), console.in.lineNumber(),
                     "the file name " + quoted(opened) + " begins with a blank, which is part of the name");
}

}  // namespace kesp
