#include "station/recession_index.h"

#include "text/console.h"
#include "station/station_lines.h"
#include "text/diagnostic.h"
#include "text/input_file.h"
#include "text/render.h"

namespace kesp {

void warnOfUnusualIndex(Console& console, std::string_view source, std::int64_t line, float index) {
    // Zero or less ends the run with its own message.
    if (index > 0.0f && (index < LOWEST_USUAL_INDEX || index > HIGHEST_USUAL_INDEX))
        writeWarning(console.warnings, source, line,
                     "the recession index " + shortestText(index) +
                         " days per log cycle lies outside 5 to 500, the range of stream recessions");
}

Outcome chooseRecessionIndex(Console& console, const std::string& streamflowFileName, float& recessionIndex) {
    writeFreeForm(console.out, {"DO YOU WANT TO OBTAIN THE RECESSION INDEX "});
    writeFreeForm(console.out, {"FROM FILE index.txt?  ONLY ANSWER \"y\" IF "});
    writeFreeForm(console.out, {"THERE IS A LINE IN \"index.txt\" THAT GIVES"});
    writeFreeForm(console.out, {"THE RECESSION INDEX FOR THIS STATION."});
    writeFreeForm(console.out, {"           (ENTER y OR n)                    "});
    if (readYesNo(console)) {
        recessionIndex = readIndexFile(console, streamflowFileName);
    } else {
        writeFreeForm(console.out, {"ENTER RECESSION INDEX (DAYS/LOGQ):"});
        Target answer[] = {{recessionIndex}};
        readFreeForm(console.in, answer);
        warnOfUnusualIndex(console, console.in.name(), console.in.lineNumber(), recessionIndex);
    }
    // A zero or negative index would make every recharge value infinite or not a number.
    if (!(recessionIndex > 0.0f)) {
        writeFreeForm(console.out, {"THE RECESSION INDEX MUST BE GREATER THAN ZERO."});
        writeFreeForm(console.out, {"PROGRAM ENDED"});
        return Outcome::IndexNotPositive;
    }
    return Outcome::Continue;
}

float readIndexFile(Console& console, const std::string& streamflowFileName) {
    writeFreeForm(console.out, {"READING FILE index.txt FOR RECESSION"});
    writeFreeForm(console.out, {"INDEX."});
    std::ifstream file = openInputFile("index.txt");
    return readIndexFile(console, file, streamflowFileName);
}

float readIndexFile(Console& console, std::istream& file, const std::string& streamflowFileName) {
    static constexpr Layout indexLine("(A12, F8.2)");
    LineSource source(file, "index.txt");
    const StationLine line = findStationLine(source, indexLine, streamflowFileName);
    const std::string doubt = describeValueField(line.field, "recession index", line.value, "days per log cycle");
    if (!doubt.empty()) writeWarning(console.warnings, source.name(), line.line, doubt);
    const std::string_view number = trimmedBlanks(line.field);
    const bool impliedDecimals = number.find_first_of(".EeDd") == std::string_view::npos;
    if (impliedDecimals && line.value > 0.0f && line.value < LOWEST_USUAL_INDEX) {
        std::string digits;
        for (char c : number)
            if (c != ' ') digits += c;
        writeWarning(console.warnings, source.name(), line.line,
                     "the recession index field " + quoted(number) +
                         " has no decimal point, so its last two digits are hundredths: read as " +
                         shortestText(line.value) + " days per log cycle; \"" + digits + ".\" or \"" + digits +
                         ".00\" means " + digits);
    } else {
        warnOfUnusualIndex(console, source.name(), line.line, line.value);
    }
    writeFreeForm(console.out, {"RECESSION INDEX TO BE USED (DAYS/LOG Q) = ", line.value});
    return line.value;
}

}  // namespace kesp
