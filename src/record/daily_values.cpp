#include "record/daily_values.h"

#include <cstdint>
#include <cstring>

#include "text/input_file.h"
#include "text/reading.h"
#include "text/render.h"

namespace kesp {

namespace {

bool isBlankLine(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// A count as the console shows it: a 32-bit integer, at most its largest value.
std::int32_t saturatedInt(std::int64_t count) {
    return count > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(count);
}

// Where the values of the data lines go: the grid cell of their date, or, for a
// date outside the grid, the count of lines skipped. A month's cells are found
// once for lines that share it.
class Storing {
public:
    Storing(DailyFlowGrid& grid, RecordYears& years) : grid_(grid), years_(years) {}
    // The 32 cells of a month, day 1 at [1]; null for a year or month outside the grid.
    float* month(std::int32_t year, std::int32_t month) {
        if (!hasYearSlot(year) || month < 1 || month > 12) return nullptr;
        return &grid_.at(year - YEAR_SLOT_OFFSET, month, 0);
    }
    void day(float* cells, std::int32_t year, std::int32_t day, float flow) {
        if (cells == nullptr || day < 1 || day > 31) {
            ++skipped;
            return;
        }
        if (stored == 0) years_.first = year;
        cells[day] = flow;
        years_.last = year;
        ++stored;
    }
    void line(std::int32_t year, std::int32_t month, std::int32_t day, float flow) {
        this->day(this->month(year, month), year, day, flow);
    }
    std::int64_t stored = 0;
    std::int64_t skipped = 0;

private:
    DailyFlowGrid& grid_;
    RecordYears& years_;
};

// The values of a data line read the general way.
struct DataLineValues {
    std::int32_t year = 0, month = 0, day = 0;
    float flow = MISSING_FLOW;
};

}  // namespace

namespace {

// A plain value at `p`, ended by a separator: true with `p` just after the
// separator and the value's end in `valueEnd`.
inline bool takeField(const char*& p, const char* end, const char*& valueEnd) {
    const char* start = p;
    while (p < end && DATA_LINE_CLASS(*p) == kPlain) ++p;
    if (p == start || p == end || DATA_LINE_CLASS(*p) != kSeparator) return false;
    valueEnd = p++;
    return true;
}

inline bool wholeNumber(const char* start, const char* end, std::int32_t& value) {
    const auto general = parseFreeFormInteger(std::string_view(start, static_cast<std::size_t>(end - start)));
    if (!general) return false;
    value = *general;
    return true;
}

// A whole number ended by a separator at `p`: true with `p` just after the
// separator. Plain digits are read at once, anything else as a plain value.
inline bool takeWholeNumber(const char*& p, const char* end, std::int32_t& value) {
    const char* stop = scanPlainWholeNumber(p, end, value);
    if (stop != nullptr && stop < end && DATA_LINE_CLASS(*stop) == kSeparator) {
        p = stop + 1;
        return true;
    }
    const char* start = p;
    const char* valueEnd;
    return takeField(p, end, valueEnd) && wholeNumber(start, valueEnd, value);
}

}  // namespace

bool PlainDataLineReader::readAnyStart(std::string_view line, PlainDataLine& values) {
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const char* p = begin;
    const bool sameStart = prefixLength_ > 0 && line.size() > prefixLength_ && startsWithPrefix(begin);
    std::int32_t year = year_, month = month_;
    const char* valueEnd = nullptr;  // agency and site are checked, not kept
    if (sameStart) {
        p += prefixLength_;
    } else if (!takeField(p, end, valueEnd) || !takeField(p, end, valueEnd) || !takeWholeNumber(p, end, year) ||
               !takeWholeNumber(p, end, month)) {
        return false;
    }
    const char* const dayStart = p;
    std::int32_t day;
    if (!takeWholeNumber(p, end, day)) return false;
    bool flowGiven = false;
    float flow = 0.0f;
    if (p == end || DATA_LINE_CLASS(*p) != kSeparator) {
        if (!endsPlainFlow(scanPlainDecimal(p, end, flow), end)) {
            // Not plain digits: a plain value read the general way.
            const char* start = p;
            while (p < end && DATA_LINE_CLASS(*p) == kPlain) ++p;
            if (p == start || (p < end && DATA_LINE_CLASS(*p) == kSpecial)) return false;
            const auto value = parseFreeFormReal(std::string_view(start, static_cast<std::size_t>(p - start)));
            if (!value) return false;
            flow = *value;
        }
        flowGiven = true;
    }
    if (!sameStart) {
        // Keeps the start of this line through its month for the lines after it.
        const std::size_t length = static_cast<std::size_t>(dayStart - begin);
        year_ = year;
        month_ = month;
        prefixLength_ = 0;
        if (length <= sizeof prefix_) {
            std::memcpy(prefix_, begin, length);
            prefixLength_ = length;
        }
    }
    values.year = year;
    values.month = month;
    values.day = day;
    values.flowGiven = flowGiven;
    values.flow = flow;
    return true;
}

Outcome readDailyValues(Console& console, LineSource& source, DailyFlowGrid& grid, RecordYears& years) {
    // The column-heading line begins with "agency"; the line after it is skipped.
    std::string_view line;
    for (;;) {
        if (!source.nextLine(line, 6))
            throw InputError(InputError::Kind::NoHeading, source.name(), source.lineNumber() + 1,
                             source.lineNumber() == 0 ? "the file is empty (0 bytes), so no line of it begins with \"agency\""
                                                      : "no line of the file begins with \"agency\"");
        if (textEquals(line.substr(0, 6), "agency")) break;
    }
    if (!source.nextLine(line, 0))
        throw InputError(InputError::Kind::NoHeading, source.name(), source.lineNumber() + 1,
                         "the file ends after its \"agency\" line");

    std::string agency;
    std::string site;
    Storing store(grid, years);
    std::int64_t recordEndLine = 0;  // file line of a blank or short line that ended the record
    LineSource lineSource(std::string_view(), source.name(), 0);
    PlainDataLineReader quick;
    PlainDataLine plain;
    for (;;) {
        // Most lines repeat the start of the one before: read many at a time where
        // the file's block holds them, all in the month of that start.
        if (quick.keepsStart()) {
            std::int64_t taken = 0;
            float* const cells = store.month(quick.keptYear(), quick.keptMonth());
            const std::size_t characters = quick.readRepeatedLines(source.heldText(), taken, [&](const PlainDataLine& v) {
                store.day(cells, v.year, v.day, v.flowGiven ? v.flow : MISSING_FLOW);
            });
            if (taken > 0) source.takeHeldLines(characters, taken);
        }
        if (!source.nextLine(line, DATA_LINE_LENGTH)) break;
        // The line cut after its 180th character; a shorter one counts as padded with
        // blanks, which read like the end of the line. Its tabs and hyphens separate
        // values like commas.
        if (quick.read(line, plain)) {
            store.line(plain.year, plain.month, plain.day, plain.flowGiven ? plain.flow : MISSING_FLOW);
            continue;
        }
        DataLineValues v;
        Target targets[] = {{agency, 5}, {site, 15}, {v.year}, {v.month}, {v.day}, {v.flow}};
        lineSource.resetText(line, source.lineNumber());
        if (readFreeForm(lineSource, targets, AtEndOfFile::Report, FreeFormSeparators::DataLine) ==
            ReadResult::EndOfFile) {
            recordEndLine = source.lineNumber();
            break;
        }
        if (targets[2].assigned() && targets[3].assigned() && targets[4].assigned()) {
            store.line(v.year, v.month, v.day, v.flow);
        } else {
            ++store.skipped;
        }
    }

    if (recordEndLine > 0) {
        bool laterLines = false;
        while (!laterLines && source.nextLine(line, DATA_LINE_LENGTH)) laterLines = !isBlankLine(line);
        if (laterLines) {
            writeFreeForm(console.out, {"THE RECORD ENDS AT A BLANK OR SHORT LINE, FILE LINE", saturatedInt(recordEndLine)});
            writeFreeForm(console.out, {"LATER LINES OF THE FILE ARE IGNORED."});
        }
    }
    if (store.skipped > 0)
        writeFreeForm(console.out, {"DATA LINES SKIPPED, DATE INVALID OR OUTSIDE 1891-2040 = ", saturatedInt(store.skipped)});
    if (store.stored == 0) {
        writeFreeForm(console.out, {"THE FILE HOLDS NO DAILY VALUES.  PROGRAM TERMINATION."});
        return Outcome::NoDailyValues;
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
