#include "station/station_file.h"

#include "station/station_lines.h"
#include "text/diagnostic.h"
#include "text/input_file.h"
#include "text/render.h"

namespace kesp {
StationArea readStationFile(Console& console, const std::string& streamflowFileName) {
    writeFreeForm(console.out, {"READING FILE NAMED station.txt"});
    std::ifstream file = openInputFile("station.txt");
    return readStationFile(console, file, streamflowFileName);
}

StationArea readStationFile(Console& console, std::istream& file, const std::string& streamflowFileName) {
    static constexpr Layout stationLine("(A12, F8.0)");
    LineSource source(file, "station.txt");
    const StationLine line = findStationLine(source, stationLine, streamflowFileName);
    const StationArea station{line.name, line.value};
    const std::string doubt = describeValueField(line.field, "drainage area", line.value, "square miles");
    if (!doubt.empty()) writeWarning(console.warnings, source.name(), line.line, doubt);
    writeFreeForm(console.out, {"FILE NAME:", station.stationName});
    writeFreeForm(console.out, {"DRAINAGE AREA:", station.drainageArea});
    writeFreeForm(console.out, {" "});
    return station;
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
