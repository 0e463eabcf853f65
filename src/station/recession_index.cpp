/*
 * Looks up a station's recession index in the index table and gathers warnings about how its field
 * was written and how large its value is. findStationLine supplies both the value and the raw text
 * of the field, and a warning does not change the value returned.
 */
#include "station/recession_index.h"

#include "station/station_table.h"

namespace kesp {

std::optional<std::string> unusualIndex(float index) {
    // Zero or less ends the run with its own message.
    static_assert(LOWEST_USUAL_INDEX == 5.0f && HIGHEST_USUAL_INDEX == 500.0f, "the range named below");
    // Both bounds are inclusive: 5 and 500 give no text, 4.99 and 500.01 do. A NaN fails
    // isUsableIndex and so gives none either.
    if (!isUsableIndex(index) || (index >= LOWEST_USUAL_INDEX && index <= HIGHEST_USUAL_INDEX)) return std::nullopt;
    return "the recession index " + shortestText(index) +
           " days per log cycle lies outside 5 to 500, the range of stream recessions";
}

IndexReading readIndexFile(const std::string& path, const std::string& streamflowFileName, MissingInput missing) {
    std::ifstream file = openInputFile(path, missing);
    return readIndexFile(file, streamflowFileName, path);
}

IndexReading readIndexFile(std::istream& file, const std::string& streamflowFileName, const std::string& shownAs) {
    LineSource source(file, shownAs);
    const StationLine line = findStationLine(source, STATION_INDEX_LINE, streamflowFileName);
    IndexReading reading{line.value, {}};
    const auto warn = [&](std::string what) {
        reading.warnings.push_back({source.name(), line.line, std::move(what)});
    };
    const std::string doubt = describeValueField(line.field, "recession index", line.value, "days per log cycle");
    if (!doubt.empty()) warn(doubt);
    const std::string_view number = trimmedBlanks(line.field);
    const bool impliedDecimals = number.find_first_of(".EeDd") == std::string_view::npos;
    // With two implied decimals "45" is read as 0.45, below 5, and is warned of here; "4500" is
    // read as 45 and passes.
    if (impliedDecimals && isUsableIndex(line.value) && line.value < LOWEST_USUAL_INDEX) {
        std::string digits;
        // Blanks between digits are dropped, so for "4 5" the text suggests "45.".
        for (char c : number)
            if (c != ' ') digits += c;
        warn("the recession index field " + quoted(number) +
             " has no decimal point, so its last two digits are hundredths: read as " + shortestText(line.value) +
             " days per log cycle; \"" + digits + ".\" or \"" + digits + ".00\" means " + digits);
    } else if (const auto unusual = unusualIndex(line.value)) {
        warn(*unusual);
    }
    return reading;
}

}  // namespace kesp
