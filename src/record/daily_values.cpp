#include "record/daily_values.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "record/data_line_reader.h"
#include "text/input_file.h"
#include "text/reading.h"

namespace kesp {

namespace {

bool isBlankLine(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// Where the values of the data lines go: the grid cell of their date, or, for a
// date outside the grid, the count of lines skipped. A month's cells are found
// once for lines that share it.
class Storing {
public:
    Storing(DailyFlowGrid& grid, RecordYears& years) : grid_(grid), years_(years) {}
    // The cells of a month: its real dates, day 1 first, and the grid's cells for
    // the days after its end; no cells for a year or month outside the grid.
    struct Month {
        float* days = nullptr;
        int length = 0;
        int slot = 0;
        int month = 0;
    };
    Month month(std::int32_t year, std::int32_t month) {
        if (!hasYearSlot(year) || month < 1 || month > 12) return {};
        const int slot = year - YEAR_SLOT_OFFSET;
        return {&grid_.at(slot, month, 1), DailyFlowGrid::monthLength(slot, month), slot, month};
    }
    void day(const Month& cells, std::int32_t year, std::int32_t day, float flow) {
        if (cells.days == nullptr || day < 1 || day > 31) {
            ++skipped;
            return;
        }
        if (stored == 0) years_.first = year;
        if (day <= cells.length) {
            cells.days[day - 1] = flow;
        } else {
            grid_.at(cells.slot, cells.month, day) = flow;
        }
        years_.last = year;
        ++stored;
    }
    void line(std::int32_t year, std::int32_t month, std::int32_t day, float flow) {
        this->day(this->month(year, month), year, day, flow);
    }
    // A day of the month of lines read many at a time, which day() then counts
    // together: false for a day that has no cell.
    bool dayOfMonth(const Month& cells, std::int32_t day, float flow) {
        if (static_cast<std::uint32_t>(day - 1) >= 31) return false;
        if (day <= cells.length) {
            cells.days[day - 1] = flow;
        } else {
            grid_.at(cells.slot, cells.month, day) = flow;
        }
        return true;
    }
    // The count of `lines` lines of one year, `withoutCell` of them without a cell.
    void countDays(std::int32_t year, std::int64_t lines, std::int64_t withoutCell) {
        skipped += withoutCell;
        if (lines == withoutCell) return;
        if (stored == 0) years_.first = year;
        years_.last = year;
        stored += lines - withoutCell;
    }
    std::int64_t stored = 0;
    std::int64_t skipped = 0;

private:
    DailyFlowGrid& grid_;
    RecordYears& years_;
};

// The lines at the start of the source's held text that repeat the kept start,
// stored in its month. Kept out of line, so that its loop holds its values in
// registers rather than among those of the long function it would join.
[[gnu::noinline]] void readHeldLines(LineSource& source, const PlainDataLineReader& quick, Storing& store) {
    std::int64_t taken = 0;
    std::int64_t withoutCell = 0;
    const Storing::Month cells = store.month(quick.keptYear(), quick.keptMonth());
    const std::size_t characters = quick.readRepeatedLines(source.heldText(), taken, [&](const PlainDataLine& v) {
        const float flow = v.flowGiven ? v.flow : MISSING_FLOW;
        // A real date of the month, as nearly every line has (a month without cells has none).
        if (static_cast<std::uint32_t>(v.day - 1) < static_cast<std::uint32_t>(cells.length)) {
            cells.days[v.day - 1] = flow;
        } else if (cells.days == nullptr || !store.dayOfMonth(cells, v.day, flow)) {
            ++withoutCell;
        }
    });
    if (taken > 0) {
        source.takeHeldLines(characters, taken);
        store.countDays(quick.keptYear(), taken, withoutCell);
    }
}

}  // namespace

RecordReading readDailyValues(LineSource& source, DailyFlowGrid& grid) {
    RecordReading reading;
    // The column-heading line begins with "agency"; the line after it is skipped.
    std::string_view line;
    for (;;) {
        if (!source.nextLine(line, 6))
            throw InputError(InputError::Kind::NoHeading, source.name(), source.lineNumber() + 1,
                             source.lineNumber() == 0
                                 ? "the file is empty (0 bytes), so no line of it begins with \"agency\""
                                 : "no line of the file begins with \"agency\"");
        if (textEquals(line.substr(0, 6), "agency")) break;
    }
    if (!source.nextLine(line, 0))
        throw InputError(InputError::Kind::NoHeading, source.name(), source.lineNumber() + 1,
                         "the file ends after its \"agency\" line");

    Storing store(grid, reading.years);
    std::int64_t recordEndLine = 0;  // file line of a blank or short line that ended the record
    PlainDataLineReader quick;
    PlainDataLine plain;
    for (;;) {
        // Most lines repeat the start of the one before: read many at a time where
        // the file's block holds them, all in the month of that start.
        if (quick.keepsStart()) readHeldLines(source, quick, store);
        if (!source.nextLine(line, DATA_LINE_LENGTH)) break;
        // The line cut after its 180th character; a shorter one counts as padded with
        // blanks, which read like the end of the line. Its tabs and hyphens separate
        // values like commas.
        if (quick.read(line, plain)) {
            store.line(plain.year, plain.month, plain.day, plain.flowGiven ? plain.flow : MISSING_FLOW);
            continue;
        }
        const GeneralDataLine general = readDataLine(line, source.name(), source.lineNumber());
        if (general.kind == DataLineKind::EndsRecord) {
            recordEndLine = source.lineNumber();
            break;
        }
        if (general.kind == DataLineKind::Values) {
            const PlainDataLine& v = general.values;
            // A null flow leaves the cell as it was: without data.
            store.line(v.year, v.month, v.day, v.flowGiven ? v.flow : MISSING_FLOW);
        } else {
            ++store.skipped;
        }
    }

    if (recordEndLine > 0) {
        bool laterLines = false;
        while (!laterLines && source.nextLine(line, DATA_LINE_LENGTH)) laterLines = !isBlankLine(line);
        if (laterLines) reading.endingLine = recordEndLine;
    }
    reading.storedLines = store.stored;
    reading.skippedLines = store.skipped;
    if (store.stored > 0) markNonexistentDays(grid, reading.years.first, reading.years.last);
    return reading;
}

RecordSpan recordSpan(const DailyFlowGrid& grid, RecordYears years) {
    RecordSpan span;
    for (std::int32_t year = std::max(years.first, FIRST_GRID_YEAR); year <= std::min(years.last, LAST_GRID_YEAR);
         ++year)
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= daysInMonth(year, month); ++day) {
                if (grid.at(year - YEAR_SLOT_OFFSET, month, day) == MISSING_FLOW) continue;
                span.lastDay = dayNumber(year, month, day);
                if (!span.any) span.firstDay = span.lastDay;
                span.any = true;
            }
    return span;
}

RecordReading readDailyValuesFile(const std::string& path, DailyFlowGrid& grid, MissingInput missing,
                                  TextWatcher* watcher) {
    std::ifstream file = openInputFile(path, missing);
    LineSource lines = LineSource::ofFile(file, path);
    lines.watch(watcher);
    RecordReading reading = readDailyValues(lines, grid);
    if (watcher != nullptr) lines.readRest();
    return reading;
}

}  // namespace kesp
