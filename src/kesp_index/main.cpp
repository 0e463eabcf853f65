// kesp-index: the recession index K of a station, estimated from its daily record.
//
//   kesp-index FILE [--first YEAR] [--last YEAR] [--months LIST] [--min-days N] [--write-index] [--out DIR]
//
// Reads FILE as kesp reads it, finds the recession segments of the period, fits
// each on the log axis and gathers them into the master recession curve; writes
// kesp-index-segments.csv, kesp-index-summary.csv and kesp-index.html into the
// working directory (or DIR), K into index.txt with --write-index, and prints K on
// one line.
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/run_settings.h"
#include "kesp_index/page.h"
#include "kesp_index/study.h"
#include "kesp_index/tables.h"
#include "record/daily_values.h"
#include "station/antecedent.h"
#include "station/station_file.h"
#include "station/station_table.h"
#include "station/table_edit.h"
#include "system/file_set.h"
#include "system/process.h"
#include "text/diagnostic.h"
#include "text/file_path.h"
#include "text/input_error.h"
#include "text/input_file.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kProgram = "kesp-index";
constexpr const char* kVersion = "kesp-index " KESP_VERSION;
constexpr const char* kUsage =
    "usage: kesp-index FILE [--first YEAR] [--last YEAR] [--months LIST] [--min-days N] [--write-index] [--out DIR]";

const char* const kHelp =
    R"help(usage: kesp-index FILE [--first YEAR] [--last YEAR] [--months LIST] [--min-days N] [--write-index] [--out DIR]

Estimates the recession index K (days per log cycle: the days the flow takes, in
recession, to fall by a factor of 10) from the daily-values file FILE, read as
kesp reads it. Finds the stretches after each peak in which the flow falls freely,
drops their first days (the peak, the requirement of antecedent recession for the
drainage area when station.txt beside FILE lists it, then every day while the fall
still eases), fits log Q against time on each, and gives the median K of the
segments accepted with their interquartile range.

Files written into the working directory (or DIR), each replaced whole:
  kesp-index-segments.csv  one row per candidate segment: dates, days, flows, K,
                           its standard error, accepted or why not
  kesp-index-summary.csv   one row: file, period, K, its range, the settings
  kesp-index.html          the master recession curve, K against flow, the
                           period with the segments, the histogram of K
  index.txt                with --write-index: K on the line of FILE (added or
                           replaced), for kesp to read

Options:
  --first YEAR     first calendar year of the period (default: the record's first)
  --last YEAR      last calendar year of the period (default: the record's last)
  --months LIST    keep only segments that begin in these months, e.g. 11,12,1,2,3
  --min-days N     days a segment must keep after its first days (default 10)
  --write-index    write K into index.txt
  --out DIR        write the files into DIR instead of the working directory
  --help           this text
  --version        the version

Prints one line: "recession index K = ... days per log cycle (interquartile range
... to ... from N recession segments, FIRST-LAST)".

Exit status: 0 done; 1 too few recessions for an estimate (the message says what
to try; nothing is written); 2 a wrong argument, an input file that cannot be read
or a file that cannot be written (a message names the file and the line).
)help";

// Thrown for a wrong command line only. main prints it together with the usage line, which a
// failure during the run doesn't get.
struct UsageError {
    std::string what;
};

// An unset year means the record's own first or last year, which is known only once the file has
// been read, so run fills it in.
struct Options {
    std::string file;
    std::optional<std::int32_t> first, last;
    kesp::SegmentRules rules;
    bool writeIndex = false;
    std::optional<fs::path> out;
};

// The whole text must be the number: an empty text, "12a", " 12", "+12" and a value too large for
// 32 bits all give nullopt. A minus sign is read, so callers check the range themselves.
std::optional<std::int32_t> wholeNumber(std::string_view text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

Options parseArguments(int argc, char** argv) {
    Options o;
    bool fileGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Moves the loop's own index on, so the value isn't examined again as an argument.
        // Whatever follows is taken, even if it starts with a dash: "--out --first" names a
        // directory called --first.
        auto value = [&]() -> std::string_view {
            if (i + 1 == argc) throw UsageError{std::string(arg) + " needs a value"};
            return argv[++i];
        };
        auto year = [&]() {
            const std::string_view text = value();
            const auto y = wholeNumber(text);
            // The year later picks a slot of the grid in flowRecordOfPeriod, so one without a slot
            // has to be turned away here.
            if (!y || !kesp::hasYearSlot(*y))
                throw UsageError{std::string(arg) + " takes a year from " + std::to_string(kesp::FIRST_GRID_YEAR) +
                                 " to " + std::to_string(kesp::LAST_GRID_YEAR) + ", not \"" + std::string(text) + "\""};
            return *y;
        };
        if (arg == "--first") {
            o.first = year();
        } else if (arg == "--last") {
            o.last = year();
        } else if (arg == "--min-days") {
            const std::string_view text = value();
            const auto n = wholeNumber(text);
            if (!n || *n < 3 || *n > 366)
                throw UsageError{"--min-days takes a number of days from 3 to 366, not \"" + std::string(text) + "\""};
            o.rules.minDays = *n;
        } else if (arg == "--months") {
            const std::string_view text = value();
            // Clears the months first, so the list replaces the default selection, and a repeated
            // --months replaces the one before it.
            o.rules.months.fill(false);
            std::size_t at = 0;
            for (;;) {
                // Without another comma find gives npos, which min turns into the end of the text
                // and so marks the last item. For "11,12" the items are cut at 2 and at 5. A
                // trailing comma leaves an empty last item, which wholeNumber refuses.
                const std::size_t comma = std::min(text.find(',', at), text.size());
                const auto month = wholeNumber(text.substr(at, comma - at));
                if (!month || *month < 1 || *month > 12)
                    throw UsageError{"--months takes month numbers from 1 to 12 separated by commas, not \"" +
                                     std::string(text) + "\""};
                // Indexed by the month number itself, from 1 to 12, with no shift to a zero base.
                o.rules.months[static_cast<std::size_t>(*month)] = true;
                if (comma == text.size()) break;
                at = comma + 1;
            }
        } else if (arg == "--write-index") {
            o.writeIndex = true;
        } else if (arg == "--out") {
            // Only converted here; run checks that the directory exists.
            o.out = kesp::filePath(value());
        } else if (arg.starts_with("-") && arg != "-") {
            // A lone "-" doesn't come here but is taken as the name of the file.
            throw UsageError{"unknown option " + std::string(arg)};
        } else if (!fileGiven) {
            o.file = std::string(arg);
            fileGiven = true;
        } else {
            throw UsageError{"one daily-values file at most"};
        }
    }
    if (!fileGiven) throw UsageError{"no daily-values file given"};
    // Compares only years that were both given. With one of them given, run makes the same check
    // against the record's years.
    if (o.first && o.last && *o.first > *o.last)
        throw UsageError{"--first " + std::to_string(*o.first) + " comes after --last " + std::to_string(*o.last)};
    return o;
}

[[noreturn]] void refuse(const std::string& what) { throw kesp::RunFailure(what); }

// The record read as kesp reads it; what the reading found besides the flows (the
// lines skipped, a line that ended the record early) goes to standard error as
// warnings, as kesp says it on its console.
struct ReadRecord {
    // Held by pointer, so returning a ReadRecord hands over the grid without copying its cells.
    std::unique_ptr<kesp::DailyFlowGrid> grid = std::make_unique<kesp::DailyFlowGrid>();
    kesp::RecordYears years;
};

ReadRecord readRecord(const std::string& path) {
    ReadRecord read;
    const kesp::RecordReading reading = kesp::readDailyValuesFile(path, *read.grid, kesp::MissingInput::LeaveAlone);
    if (reading.endingLine > 0)
        std::cerr << kesp::warningLine(kProgram, {path, reading.endingLine,
                                                  "the record ends at this blank or short line; the later lines of the "
                                                  "file are ignored"});
    if (reading.skippedLines > 0)
        std::cerr << kesp::diagnosticLine(
            kProgram,
            "warning: " + path + ": " + std::to_string(reading.skippedLines) +
                (reading.skippedLines == 1 ? " data line skipped, its date" : " data lines skipped, their dates") +
                " invalid or outside " + std::to_string(kesp::FIRST_GRID_YEAR) + "-" +
                std::to_string(kesp::LAST_GRID_YEAR));
    // Comes after the warnings, so that someone whose file gives no daily values still sees which
    // lines were skipped or where reading stopped.
    if (reading.end() == kesp::EndReason::NoDailyValues) refuse(path + ": the file holds no daily values");
    read.years = reading.years;
    return read;
}

// The requirement of antecedent recession for the drainage area that station.txt
// beside the record gives it, as kesp computes it; none (1 day, the peak) without.
struct Requirement {
    std::int32_t days = 1;
    std::optional<float> area;
    std::string note;  // why there is no area
};

// Three cases leave the requirement at 1 day with a note saying why: no station.txt, a name too
// long for its column, and a name it doesn't list. Other trouble with the station file ends the
// run instead of passing as a missing area.
Requirement antecedentRequirement(const fs::path& record) {
    Requirement r;
    const std::string name = kesp::nameOf(record.filename());
    const std::string stationPath = kesp::nameOf(record.parent_path() / kesp::STATION_FILE_NAME);
    std::error_code ec;
    // The form with an error code doesn't throw; a check that fails counts as no station.txt.
    if (!fs::exists(kesp::filePath(stationPath), ec)) {
        r.note = "no station.txt beside " + name + ", so no requirement from the drainage area";
        return r;
    }
    // Tested before reading, since a name wider than its column can't stand in the table whole.
    if (name.size() > kesp::STATION_NAME_COLUMNS) {
        r.note = "the name " + name + " is longer than the " + std::to_string(kesp::STATION_NAME_COLUMNS) +
                 " columns of station.txt, so no requirement from the drainage area";
        return r;
    }
    kesp::StationArea station;
    try {
        station = kesp::readStationFile(stationPath, kesp::streamflowName(name), kesp::MissingInput::LeaveAlone);
    } catch (const kesp::InputError& e) {
        // Only the missing entry is an ordinary case; each other kind of input error is passed on
        // unchanged.
        if (e.kind() != kesp::InputError::Kind::NotListed) throw;
        r.note = "station.txt does not list " + name + ", so no requirement from the drainage area";
        return r;
    }
    for (const kesp::Warning& w : station.warnings) std::cerr << kesp::warningLine(kProgram, w);
    r.area = station.drainageArea;
    const std::optional<std::int32_t> days = kesp::defaultAntecedentRequirement(station.drainageArea);
    // An area was listed but yields no requirement. Falling back to 1 day would give a K that
    // looks as if the area had been used, so the run stops.
    if (!days)
        refuse(stationPath + ": the drainage area of " + name + ", " + kesp::shortestText(station.drainageArea) +
               " square miles, gives no requirement of antecedent recession");
    r.days = *days;
    return r;
}

std::string readWholeFile(const std::string& path) {
    std::ifstream in = kesp::openInputFile(path, kesp::MissingInput::LeaveAlone);
    std::ostringstream text;
    text << in.rdbuf();
    // Tests the input stream for a read error. An empty file sets a fail flag on the string stream
    // alone, so it comes back as an empty string and not as an error.
    if (in.bad()) throw kesp::InputError(kesp::InputError::Kind::CannotRead, path, 0, "");
    return text.str();
}

// Everything that can be refused from the arguments and the record comes first, then the study,
// and only then the lock and the files. Returns 0, or 1 when there are too few segments; other
// failures leave as exceptions.
int run(const Options& o) {
    // Checked before the record is read, so a mistyped directory is reported at once.
    if (o.out) {
        std::error_code ec;
        if (!fs::is_directory(*o.out, ec)) refuse("--out " + kesp::nameOf(*o.out) + ": not a directory");
    }
    const fs::path recordPath = kesp::filePath(o.file);
    const ReadRecord read = readRecord(o.file);
    // Mixing a given year with one from the record can cross them: --first 1990 on a record of
    // 1950-1980 makes 1990-1980, which the next check refuses.
    const std::int32_t first = o.first.value_or(read.years.first), last = o.last.value_or(read.years.last);
    if (first > last)
        refuse(o.file + ": the period " + std::to_string(first) + "-" + std::to_string(last) +
               " is empty (the record holds " + std::to_string(read.years.first) + "-" +
               std::to_string(read.years.last) + ")");
    kesp::FlowRecord record = kesp::flowRecordOfPeriod(*read.grid, first, last);
    // The period may lie within the record's years and still hold nothing but gaps.
    if (record.daysWithFlow() == 0)
        refuse(o.file + ": no daily values in " + std::to_string(first) + "-" + std::to_string(last) +
               " (the record holds " + std::to_string(read.years.first) + "-" + std::to_string(read.years.last) + ")");
    const Requirement requirement = antecedentRequirement(recordPath);
    kesp::SegmentRules rules = o.rules;
    // The requirement comes from the station file and has no option of its own, so it is added to
    // a copy of the rules from the command line.
    rules.antecedentDays = requirement.days;
    // The record is moved into the study, so the local one must not be used after this call.
    const kesp::IndexStudy study =
        kesp::studyRecord(o.file, std::move(record), rules, requirement.area, requirement.note);
    // Leaves before the lock is taken, so existing output files stay as they were. The estimate is
    // dereferenced freely from here on.
    if (!study.estimate) {
        std::cerr << kesp::diagnosticLine(kProgram, o.file + ": " + kesp::noEstimateMessage(study));
        return 1;
    }

    // The output directory's lock, the one kesp and kesp-report take, from before
    // index.txt is read until every file is in place.
    kesp::FileSet set(o.out ? kesp::nameOf(*o.out) : std::string(), kesp::processHooks());
    set.lock([] {
        std::cerr << kProgram << ": waiting for another run in this directory to finish writing its files" << std::endl;
    });
    set.sweep(kesp::KESP_INDEX_FILE_NAMES);
    // Every file's content first, so that a refusal writes nothing.
    std::vector<std::pair<std::string, std::string>> files = {
        {kesp::KESP_INDEX_FILE_NAMES[0], kesp::segmentsCsv(study)},
        {kesp::KESP_INDEX_FILE_NAMES[1], kesp::summaryCsv(study)},
        {kesp::KESP_INDEX_FILE_NAMES[2], kesp::indexPage(study)}};
    if (o.writeIndex) {
        const std::string indexPath = set.path(kesp::INDEX_FILE_NAME);
        // No field means that K can't be written in the width of the column. Refusing here, before
        // the first file is added to the set, keeps the tables and the page from being written
        // without their index.txt.
        const auto field = kesp::indexField(study.estimate->k);
        if (!field) refuse(indexPath + ": K " + kesp::fixedText(study.estimate->k, 1) + " does not fit its 8 columns");
        std::error_code ec;
        // Stays unset when there is no index.txt, which withTableEntry can tell from a file that
        // exists but is empty.
        std::optional<std::string> existing;
        // Read while the lock is held. Read earlier, it could miss an entry that another run adds
        // in the meantime, and the commit would then write the table without it.
        if (fs::exists(kesp::filePath(indexPath), ec)) existing = readWholeFile(indexPath);
        try {
            // The entry goes under the bare file name, without its directory, so records of the
            // same name in different directories share one line of a common index.txt.
            files.push_back({kesp::INDEX_FILE_NAME, kesp::withTableEntry(existing, kesp::nameOf(recordPath.filename()),
                                                                         *field, kesp::INDEX_TABLE_HEADING)});
        } catch (const kesp::TableEditError& e) {
            refuse(indexPath + ": " + e.message());
        }
    }
    // Every file whole in its hidden file before any is renamed into place.
    for (const auto& [name, content] : files) {
        const std::size_t index = set.add(name, set.path(name));
        set.put(index, content);
        set.finish(index);
    }
    // Commits before anything is printed, so a K on standard output means that its files are in
    // place.
    set.commit();
    // Findings go to standard error, which leaves the result line alone on standard output for a
    // script to read.
    for (const std::string& finding : study.estimate->findings)
        std::cerr << kesp::diagnosticLine(kProgram, "note: " + finding);
    std::cout << kesp::resultLine(study) << "\n";
    // The output is buffered, so a full disk or a closed pipe may show only on flushing. Without
    // the flush and the test after it, the run could report success for a line that never arrived.
    std::cout.flush();
    if (!std::cout) throw kesp::OutputError("the console", "standard output failed");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before the loops below, which read the arguments.
    kesp::useUtf8Arguments(argc, argv);
    kesp::prepareProcess();
    Options options;
    try {
        // Looks for help and version ahead of the real parsing, so they work anywhere on the line
        // and even beside a wrong option: "--bogus --help" prints the help.
        for (int i = 1; i < argc; ++i) {
            const std::string_view arg = argv[i];
            if (arg == "--help" || arg == "-h") {
                std::cout << kHelp;
                // The flushed stream converts to false if the text could not be written, and the
                // status is then 2.
                return std::cout.flush() ? 0 : 2;
            }
            if (arg == "--version") {
                std::cout << kVersion << "\n";
                return std::cout.flush() ? 0 : 2;
            }
        }
        options = parseArguments(argc, argv);
    } catch (const UsageError& e) {
        std::cerr << kesp::diagnosticLine(kProgram, e.what) << kUsage << "\n";
        return 2;
    }
    // A separate block from the parsing, since failures from here on are about files or data and
    // the usage line would not help.
    try {
        return run(options);
    } catch (const kesp::RunFailure& e) {
        std::cerr << kesp::diagnosticLine(kProgram, e.message());
    } catch (const std::bad_alloc&) {
        // Written piece by piece, without building a message string, which would need memory just
        // when there is none.
        std::cerr << kProgram << ": out of memory\n";
    }
    // Both handlers end here. Status 1 is left to run, for a record with too few recessions, so a
    // script can tell that case from a failure.
    return 2;
}
