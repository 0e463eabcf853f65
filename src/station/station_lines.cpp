/*
 * Skips the header lines of a station table and then reads line by line until a name matches,
 * passing the result back through the caller's variables; running out of lines at either stage
 * throws the same input error.
 */
#include "station/station_lines.h"

namespace kesp {

namespace {
constexpr int HEADER_LINES = 10;
}

void findStationLine(LineSource& source, const Layout& layout, const std::string& streamflowFileName,
                     std::string& name, float& value) {
    auto notListed = [&] {
        std::string detail = "no line after the " + std::to_string(HEADER_LINES) +
                             " header lines names the streamflow file \"" + streamflowFileName.substr(0, 12) + "\"";
        if (!textEquals(streamflowFileName.substr(12), ""))
            detail += " (the name typed is longer than the 12 columns of a line, so it can never match)";
        return InputError(InputError::Kind::EndOfFile, source.name(), source.lineNumber() + 1, detail);
    };
    for (int i = 0; i < HEADER_LINES; ++i) {
        if (readFreeForm(source, {}, AtEndOfFile::Report) == ReadResult::EndOfFile)
            throw notListed();
    }
    // Each pass overwrites name and value, so they belong to the streamflow file only when the
    // function returns normally.
    for (;;) {
        std::string lineName;
        Target fields[] = {{lineName, 12}, {value}};
        if (readFixedLayout(source, layout, fields, AtEndOfFile::Report) == ReadResult::EndOfFile) throw notListed();
        name = lineName + "    ";
        if (name == streamflowFileName) return;
    }
}

}  // namespace kesp
