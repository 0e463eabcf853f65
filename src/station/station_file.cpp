#include "station/station_file.h"

#include "station/station_lines.h"
#include "text/diagnostic.h"
#include "text/input_file.h"
#include "text/render.h"

namespace kesp {
void readStationFile(Console& console, RunSettings& settings) {
    writeFreeForm(console.out, {"READING FILE NAMED station.txt"});
    std::ifstream file = openInputFile("station.txt");
    readStationFile(console, file, settings);
}

void readStationFile(Console& console, std::istream& file, RunSettings& settings) {
    static const Layout stationLine("(A12, F8.0)");
    LineSource source(file, "station.txt");
    const StationLine line = findStationLine(source, stationLine, settings.streamflowFileName);
    settings.stationName = line.name;
    settings.drainageArea = line.value;
    const std::string doubt = describeValueField(line.field, "drainage area", line.value, "square miles");
    if (!doubt.empty()) writeWarning(console.warnings, source.name(), line.line, doubt);
    writeFreeForm(console.out, {"FILE NAME:", settings.stationName});
    writeFreeForm(console.out, {"DRAINAGE AREA:", settings.drainageArea});
    writeFreeForm(console.out, {" "});
}

void checkDrainageArea(Console& console, float drainageArea) {
    if (drainageArea < 1.0f) {
        writeFreeForm(console.out, {"*** DRAINAGE AREA IS SMALLER THAN RECOMMENDED ***"});
        writeFreeForm(console.out, {"**********  USE RESULTS WITH CAUTION ************"});
        writeFreeForm(console.out, {" "});
    }
    if (drainageArea > 500.0f) {
        writeFreeForm(console.out, {"*** DRAINAGE AREA IS LARGER THAN RECOMMENDED ***"});
        writeFreeForm(console.out, {"*********  USE RESULTS WITH CAUTION ************"});
        writeFreeForm(console.out, {" "});
    }
}

}  // namespace kesp
