/*
 * Finds a streamflow file's line in a station table and words what is doubtful about its value
 * field. findStationLine skips the header, then takes each raw line and parses it through a second
 * LineSource, so that the text as written stays at hand for the returned field and for hints.
 * While it searches, nearMatch gives the reason why a line just missed, which ends up in the error
 * if no line matches. Callers run describeValueField on the field and value so found.
 */
#include "station/station_table.h"

#include "text/diagnostic.h"

namespace kesp {

namespace {

char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Why `line` does not name `typed` (the name as typed, without trailing blanks)
// though it would if letter case or leading blanks were ignored; empty when it
// would not name it even then.
std::string nearMatch(std::string_view line, std::string_view typed) {
    const std::size_t leading = line.find_first_not_of(' ');
    if (typed.empty() || leading == std::string_view::npos) return {};
    const std::string_view rest = line.substr(leading);
    // The typed name must end where a blank or the end of the line follows: "abc.txt" is no near
    // match for "abc.txt2".
    if (rest.size() < typed.size() || (rest.size() > typed.size() && rest[typed.size()] != ' ')) return {};
    bool caseDiffers = false;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        if (lowerCase(rest[i]) != lowerCase(typed[i])) return {};
        caseDiffers = caseDiffers || rest[i] != typed[i];
    }
    if (leading > 0 && caseDiffers) return "letter case and leading blanks were ignored";
    if (leading > 0) return "its leading blanks were ignored";
    // For the line "abc.txt 5" and the typed name "abc.txt" neither difference holds: the 5 within
    // columns 1-12 spoils the match, so no hint is given.
    return caseDiffers ? "letter case were ignored" : "";
}

}  // namespace

std::string describeValueField(std::string_view field, std::string_view name, float value, std::string_view unit) {
    const std::string_view number = trimmedBlanks(field);
    if (isPlainNumber(number)) return {};
    static_assert(STATION_NAME_COLUMNS == 12 && STATION_VALUE_COLUMNS == 8, "the columns named below");
    std::string what = "the " + std::string(name) + " field (columns 13-20) ";
    what += number.empty() ? "is blank" : quoted(number) + " is not one plain number";
    what += ": read as " + shortestText(value) + " " + std::string(unit);
    // Only one note is added, and a comma takes precedence over blanks.
    if (number.find(',') != std::string_view::npos)
        what += " (a comma ends the number)";
    else if (number.find(' ') != std::string_view::npos)
        what += " (blanks inside the field are ignored)";
    return what;
}

StationLine findStationLine(LineSource& source, const Layout& layout, const std::string& streamflowFileName) {
    const std::string_view typed = trimmedBlanks(std::string_view(streamflowFileName));
    std::string hint;  // the first line that would match but for case or leading blanks
    // Captures by reference, so the error carries whatever hint the search has gathered by the
    // time of the throw.
    auto notListed = [&] {
        std::string detail = source.lineNumber() == 0
                                 ? "the file is empty (0 bytes), so no line"
                                 : "no line after the " + std::to_string(STATION_TABLE_HEADER_LINES) + " header lines";
        detail += " names the streamflow file \"" + streamflowFileName.substr(0, STATION_NAME_COLUMNS) + "\"";
        // The name must have at least 12 characters, or this substr throws std::out_of_range.
        if (!textEquals(streamflowFileName.substr(STATION_NAME_COLUMNS), ""))
            detail += " (the name typed is longer than the 12 columns of a line, so it can never match)";
        detail += hint;
        return InputError(InputError::Kind::NotListed, source.name(), source.lineNumber() + 1, detail);
    };
    std::string_view text;
    for (int i = 0; i < STATION_TABLE_HEADER_LINES; ++i)
        if (!source.nextLine(text)) throw notListed();
    LineSource line(std::string_view(), source.name(), 0);
    for (;;) {
        if (!source.nextLine(text)) throw notListed();
        StationLine found;
        Target fields[] = {{found.name, STATION_NAME_COLUMNS}, {found.value}};
        line.resetText(text, source.lineNumber());
        readFixedLayout(line, layout, fields);
        found.name += "    ";
        if (found.name == streamflowFileName) {
            // substr throws when it starts beyond the end, so a line shorter than the name columns
            // gets an empty field; one of 15 characters gives a field of 3.
            found.field = text.size() > STATION_NAME_COLUMNS
                              ? std::string(text.substr(STATION_NAME_COLUMNS, STATION_VALUE_COLUMNS))
                              : std::string();
            found.line = source.lineNumber();
            return found;
        }
        if (hint.empty()) {
            const std::string why = nearMatch(text, typed);
            if (!why.empty())
                hint = "; line " + std::to_string(source.lineNumber()) + " would match if " + why + ": " + quoted(text);
        }
    }
}

}  // namespace kesp
