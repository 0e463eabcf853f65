#include "station/recession_index.h"

#include "text/console.h"
#include "station/station_lines.h"
#include "text/input_file.h"
#include "text/render.h"

namespace kesp {

Outcome chooseRecessionIndex(Console& console, RunSettings& settings) {
    writeFreeForm(console.out, {"DO YOU WANT TO OBTAIN THE RECESSION INDEX "});
    writeFreeForm(console.out, {"FROM FILE index.txt?  ONLY ANSWER \"y\" IF "});
    writeFreeForm(console.out, {"THERE IS A LINE IN \"index.txt\" THAT GIVES"});
    writeFreeForm(console.out, {"THE RECESSION INDEX FOR THIS STATION."});
    writeFreeForm(console.out, {"           (ENTER y OR n)                    "});
    if (readYesNo(console)) {
        readIndexFile(console, settings);
    } else {
        writeFreeForm(console.out, {"ENTER RECESSION INDEX (DAYS/LOGQ):"});
        Target answer[] = {{settings.recessionIndex}};
        readFreeForm(console.in, answer);
    }
    // A zero or negative index would make every recharge value infinite or not a number.
    if (!(settings.recessionIndex > 0.0f)) {
        writeFreeForm(console.out, {"THE RECESSION INDEX MUST BE GREATER THAN ZERO."});
        writeFreeForm(console.out, {"PROGRAM ENDED"});
        return Outcome::EndRun;
    }
    return Outcome::Continue;
}

void readIndexFile(Console& console, RunSettings& settings) {
    writeFreeForm(console.out, {"READING FILE index.txt FOR RECESSION"});
    writeFreeForm(console.out, {"INDEX."});
    std::ifstream file = openInputFile("index.txt");
    readIndexFile(console, file, settings);
}

void readIndexFile(Console& console, std::istream& file, RunSettings& settings) {
    static const Layout indexLine("(A12, F8.2)");
    LineSource source(file, "index.txt");
    std::string name;
    findStationLine(source, indexLine, settings.streamflowFileName, name, settings.recessionIndex);
    writeFreeForm(console.out, {"RECESSION INDEX TO BE USED (DAYS/LOG Q) = ", settings.recessionIndex});
}

}  // namespace kesp
