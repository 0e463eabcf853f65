#include "record/daily_values.h"

#include "text/input_file.h"
#include "text/reading.h"
#include "text/render.h"

namespace kesp {

namespace {

bool isBlankLine(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

bool validDate(std::int32_t year, std::int32_t month, std::int32_t day) {
    return hasYearSlot(year) && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

}  // namespace

Outcome readDailyValues(Console& console, LineSource& source, DailyFlowGrid& grid, RecordYears& years) {
    // The column-heading line begins with "agency"; the line after it is skipped.
    std::string_view line;
    for (;;) {
        if (!source.nextLine(line))
            throw InputError(InputError::Kind::EndOfFile, source.name(), source.lineNumber() + 1,
                             "no line of the file begins with \"agency\"");
        if (textEquals(line.substr(0, 6), "agency")) break;
    }
    if (!source.nextLine(line))
        throw InputError(InputError::Kind::EndOfFile, source.name(), source.lineNumber() + 1,
                         "the file ends after its \"agency\" line");

    std::string agency;
    std::string site;
    int storedLines = 0;
    int skippedLines = 0;
    int recordEndLine = 0;  // file line of a blank or short line that ended the record
    LineSource lineSource(std::string_view(), source.name(), 0);
    FreeFormMemo memo;  // consecutive lines repeat their agency, site, year and month
    while (source.nextLine(line)) {
        // The line cut after its 180th character; a shorter one counts as padded with
        // blanks, which read like the end of the line. Its tabs and hyphens separate
        // values like commas.
        std::int32_t year = 0, month = 0, day = 0;
        float flow = MISSING_FLOW;
        Target targets[] = {{agency, 5}, {site, 15}, {year}, {month}, {day}, {flow}};
        lineSource.resetText(line.substr(0, DATA_LINE_LENGTH), source.lineNumber());
        if (readFreeForm(lineSource, targets, AtEndOfFile::Report, FreeFormSeparators::DataLine, &memo) ==
            ReadResult::EndOfFile) {
            recordEndLine = source.lineNumber();
            break;
        }
        bool dateGiven = targets[2].assigned() && targets[3].assigned() && targets[4].assigned();
        if (!dateGiven || !validDate(year, month, day)) {
            ++skippedLines;
            continue;
        }
        if (storedLines == 0) years.first = year;
        grid.at(year - YEAR_SLOT_OFFSET, month, day) = flow;
        years.last = year;
        ++storedLines;
    }

    if (recordEndLine > 0) {
        bool laterLines = false;
        while (!laterLines && source.nextLine(line)) laterLines = !isBlankLine(line);
        if (laterLines) {
            writeFreeForm(console.out, {"THE RECORD ENDS AT A BLANK OR SHORT LINE, FILE LINE", recordEndLine});
            writeFreeForm(console.out, {"LATER LINES OF THE FILE ARE IGNORED."});
        }
    }
    if (skippedLines > 0)
        writeFreeForm(console.out, {"DATA LINES SKIPPED, DATE INVALID OR OUTSIDE 1891-2040 = ", skippedLines});
    if (storedLines == 0) {
        writeFreeForm(console.out, {"THE FILE HOLDS NO DAILY VALUES.  PROGRAM TERMINATION."});
        return Outcome::EndRun;
    }
    writeFreeForm(console.out, {"FIRST YEAR IN RECORD = ", years.first});
    writeFreeForm(console.out, {" LAST YEAR IN RECORD = ", years.last});
    markNonexistentDays(grid, years.first, years.last);
    return Outcome::Continue;
}

Outcome readDailyValuesFile(Console& console, const std::string& streamflowFileName, DailyFlowGrid& grid,
                            RecordYears& years) {
    writeFreeForm(console.out, {"READING FILE NAMED ", streamflowFileName});
    std::string path = withoutTrailingBlanks(streamflowFileName);
    std::ifstream file = openInputFile(path);
    LineSource lines = LineSource::ofFile(file, path);
    return readDailyValues(console, lines, grid, years);
}

}  // namespace kesp
