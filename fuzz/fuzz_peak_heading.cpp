// kesp-report's reading of what a run leaves: the heading of kesppek.txt and the
// lines of station.txt, on arbitrary text; and a heading written from settings made
// of the input, read back to the same settings.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "station/station_file.h"
#include "text/input_error.h"
#include "text_reports/peak_report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    try {
        (void)kesp::readPeakFileHeading(lines);
    } catch (const kesp::InputError&) {
    }
    std::istringstream station(text);
    try {
        (void)kesp::readStationFile(station, lines.empty() ? std::string(16, ' ') : kesp::streamflowName(lines[0]),
                                    "station.txt");
    } catch (const kesp::InputError&) {
    }

    // Settings from the input's first bytes, written as a heading and read back.
    if (size < 24) return 0;
    kesp::ReportSettings s;
    // A name as a line of the answers gives it: no line end in it.
    std::string name(text.data(), 16);
    for (char& c : name) c = c == '\n' || c == '\r' ? '_' : c;
    s.streamflowFileName = kesp::streamflowName(name);
    std::int32_t years[3];
    std::memcpy(years, data + 16, sizeof years - 4);
    std::memcpy(&s.recessionIndex, data + 20, 4);
    s.startYear = years[0] % 3000;
    s.endYear = s.startYear + static_cast<std::int32_t>(data[size - 1] % 200);
    s.antecedentRequirement = data[size - 2] % 14;
    auto peaks = std::make_unique<kesp::PeakTable>();
    auto series = std::make_unique<kesp::DaySeries>();
    std::ostringstream file;
    kesp::writePeakReport(file, s, *peaks, *series);
    std::vector<std::string> written;
    std::istringstream back(file.str());
    for (std::string line; std::getline(back, line);) written.push_back(line.substr(0, line.size() - 1));
    const kesp::PeakFileHeading h = kesp::readPeakFileHeading(written);  // a heading it writes is always read
    if (h.streamflowFileName != s.streamflowFileName || h.startYear != s.startYear || h.endYear != s.endYear ||
        h.antecedentRequirement != s.antecedentRequirement)
        std::abort();
    return 0;
}
