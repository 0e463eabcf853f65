/*
 * Takes a station's name and drainage area from the table line that findStationLine picks, adding
 * a warning when the area field is not one plain number.
 */
#include "station/station_file.h"

#include "station/station_table.h"

namespace kesp {

StationArea readStationFile(const std::string& path, const std::string& streamflowFileName, MissingInput missing) {
    std::ifstream file = openInputFile(path, missing);
    return readStationFile(file, streamflowFileName, path);
}

StationArea readStationFile(std::istream& file, const std::string& streamflowFileName, const std::string& shownAs) {
    LineSource source(file, shownAs);
    const StationLine line = findStationLine(source, STATION_AREA_LINE, streamflowFileName);
    StationArea station{line.name, line.value, {}};
    const std::string doubt = describeValueField(line.field, "drainage area", line.value, "square miles");
    // The area is returned even when it is doubtful; the warning only points to its line.
    if (!doubt.empty()) station.warnings.push_back({source.name(), line.line, doubt});
    return station;
}

}  // namespace kesp
