/*
 * Turns the command line into checked options and settles the files around the import.
 * parseArguments makes the ImportOptions, with the station values already in the form of their
 * table fields; outputPath and outputPlace then derive where the output goes, and stationFileEdits
 * combines both into the lines to set. A wrong option throws UsageError, while a path that cannot
 * be used throws ImportError. The two readers take a whole file into memory and differ in how they
 * treat a missing one.
 */
#include "kesp_import/options.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ios>

#include "kesp_import/import_error.h"
#include "station/station_table.h"
#include "text/diagnostic.h"
#include "text/file_path.h"
#include "text/input_error.h"
#include "text/input_file.h"

namespace kesp {

namespace {

namespace fs = std::filesystem;

// A square mile is 2.589988110336 square kilometres.
constexpr double SQUARE_MILES_PER_KM2 = 1.0 / 2.589988110336;

std::string text(std::string_view view) { return std::string(view); }

// A positive number given for a station file, times `factor`, as the file's value
// field with `mostDecimals` to `leastDecimals` decimals.
std::string stationField(std::string_view option, std::string_view value, double factor, int mostDecimals,
                         int leastDecimals, std::string_view file) {
    const auto number = readWrittenNumber(value);
    // Written as !(value > 0), the test turns away zero, negative numbers and NaN alike.
    if (!number || !(number->value > 0))
        throw UsageError(text(option) + " takes a positive number, not " + kesp::quoted(value));
    const std::string columns = " in the " + wholeNumberText(STATION_VALUE_COLUMNS) + " columns of " + text(file);
    // The checks below look at the finished field, not the number, because rounding can lose it:
    // an --index of 0.004 with two decimals is 0.00, and an area of 0.01 km2 is 0.0039 square
    // miles, also 0.00.
    const auto field = tableValueField(number->value * factor, mostDecimals, leastDecimals);
    if (!field) throw UsageError(text(option) + " " + text(value) + " does not fit" + columns);
    // kesp would take it as no area, or no index at all.
    if (field->find_first_of("123456789") == std::string::npos)
        throw UsageError(text(option) + " " + text(value) + " is " + text(trimmedBlanks(*field)) + columns);
    return *field;
}

}  // namespace

// One pass stores the options, and the checks that concern several of them wait until after it, so
// --area may come before or after --area-units. Of a valued option given twice the last value
// stands; a second input is an error.
Arguments parseArguments(std::span<const std::string_view> arguments) {
    Arguments parsed;
    ImportOptions& options = parsed.options;
    ImportSettings& settings = options.settings;
    std::optional<std::string_view> area, areaUnits, index;
    bool inputGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view arg = arguments[i];
        // Help and version end the parse at once with fresh options, so later arguments are not
        // checked; a wrong one before them still throws.
        if (arg == "--help" || arg == "-h") return {Request::Help, {}};
        if (arg == "--version") return {Request::Version, {}};
        if (arg == "--station-files") {
            options.stationFiles = true;
            continue;
        }
        if (!arg.starts_with("-") || arg == "-") {
            if (inputGiven) throw UsageError("one input file at most");
            options.input = text(arg);
            inputGiven = true;
            continue;
        }
        // The options that take a value. One added here needs its own branch below, before the
        // last else: that one stands for --date-format and would otherwise take the value as a
        // date order.
        static constexpr std::string_view kValued[] = {"--out",       "--date-column", "--flow-column", "--units",
                                                       "--area",      "--area-units",  "--index",       "--name",
                                                       "--delimiter", "--date-format"};
        if (std::find(std::begin(kValued), std::end(kValued), arg) == std::end(kValued))
            throw UsageError("unknown option " + text(arg));
        if (i + 1 == arguments.size()) throw UsageError(text(arg) + " needs a value");
        // The next argument is taken whatever it looks like: in `--out --help`, --help is the file
        // name.
        const std::string_view value = arguments[++i];
        if (arg == "--out") {
            options.out = text(value);
        } else if (arg == "--date-column") {
            settings.dateColumn = text(value);
        } else if (arg == "--flow-column") {
            settings.flowColumn = text(value);
        } else if (arg == "--units") {
            settings.unit = flowUnitNamed(value);
            if (!settings.unit) throw UsageError("--units takes cfs, m3/s or l/s, not " + kesp::quoted(value));
        } else if (arg == "--area") {
            area = value;
        } else if (arg == "--area-units") {
            if (value != "sq_mi" && value != "km2")
                throw UsageError("--area-units takes sq_mi or km2, not " + kesp::quoted(value));
            areaUnits = value;
        } else if (arg == "--index") {
            index = value;
        } else if (arg == "--name") {
            if (!isKespSite(value))
                throw UsageError(
                    "--name takes one word of at most 15 letters, digits, points or underscores, as kesp reads a "
                    "site number, not " +
                    kesp::quoted(value));
            settings.site = text(value);
        } else if (arg == "--delimiter") {
            if (value == "comma")
                settings.delimiter = ',';
            else if (value == "semicolon")
                settings.delimiter = ';';
            else if (value == "tab")
                settings.delimiter = '\t';
            else
                throw UsageError("--delimiter takes comma, semicolon or tab, not " + kesp::quoted(value));
        } else {
            if (value == "ISO")
                settings.dateOrder = DateOrder::Iso;
            else if (value == "DMY")
                settings.dateOrder = DateOrder::DayFirst;
            else if (value == "MDY")
                settings.dateOrder = DateOrder::MonthFirst;
            else
                throw UsageError("--date-format takes ISO, DMY or MDY, not " + kesp::quoted(value));
        }
    }
    if (!inputGiven) throw UsageError("no input file given");
    // After these checks --station-files implies an area, and an area implies its units, so
    // *areaUnits below and areaField in stationFileEdits have a value.
    if (area.has_value() != areaUnits.has_value()) throw UsageError("--area and --area-units go together");
    if ((area || index) && !options.stationFiles) throw UsageError("--area and --index are for --station-files");
    if (options.stationFiles && !area)
        throw UsageError("--station-files needs the drainage area: --area VALUE --area-units sq_mi|km2");
    // The area in square miles with up to two decimals, however many fit; the index
    // always with two, as the F8.2 of index.txt reads it.
    if (area)
        options.areaField =
            stationField("--area", *area, *areaUnits == "km2" ? SQUARE_MILES_PER_KM2 : 1.0, 2, 0, STATION_FILE_NAME);
    if (index) options.indexField = stationField("--index", *index, 1.0, 2, 2, INDEX_FILE_NAME);
    return parsed;
}

std::string outputPath(const ImportOptions& options) {
    if (filePath(options.input).filename().empty()) throw ImportError(options.input, 0, "the input names no file");
    // Only the name is taken from the input, not its directory: data/river.csv gives river.txt in
    // the working directory.
    std::string output =
        options.out ? *options.out : nameOf(filePath(options.input).filename().replace_extension(".txt"));
    if (filePath(output).filename().empty()) throw ImportError(output, 0, "the output names no file");
    std::error_code error;
    // Compares the files themselves, so another spelling of the path or a link to the input is
    // caught too. An input river.txt in the working directory would be its own output without
    // --out. An output that does not exist yet makes the call return false, with the reason in
    // `error`, and so passes.
    if (fs::equivalent(filePath(options.input), filePath(output), error))
        throw ImportError(output, 0, "this is the input file itself: give the output another name with --out");
    return output;
}

OutputPlace outputPlace(const std::string& output) {
    const fs::path path = filePath(output);
    return {nameOf(path.parent_path()), nameOf(path.filename())};
}

std::vector<StationFileEdit> stationFileEdits(const ImportOptions& options, const OutputPlace& output) {
    if (!options.stationFiles) return {};
    if (output.name.size() > STATION_NAME_COLUMNS)
        throw UsageError(
            "--station-files: kesp finds the lines of station.txt and index.txt only for names of at most " +
            wholeNumberText(STATION_NAME_COLUMNS) + " characters, and the output is named " +
            kesp::quoted(output.name));
    if (output.name == STATION_FILE_NAME || output.name == INDEX_FILE_NAME)
        throw UsageError("--station-files: the output is to be the daily-values file, not " + output.name + " itself");
    std::vector<StationFileEdit> edits{
        {STATION_FILE_NAME, options.areaField.value_or(""), "square miles", &STATION_TABLE_HEADING}};
    if (options.indexField)
        edits.push_back({INDEX_FILE_NAME, *options.indexField, "days per log cycle", &INDEX_TABLE_HEADING});
    return edits;
}

std::vector<std::string> nameWarnings(const std::string& output) {
    const std::string name = nameOf(filePath(output).filename());
    // A name this long also exceeds the limit below, so this case is tested first and at most one
    // warning is given: a size of 17 brings this one, 13 to 16 the next.
    if (name.size() > 16)
        return {"warning: kesp reads the first 16 characters of a file name typed, and " + kesp::quoted(name) +
                " has " + wholeNumberText(name.size()) + ": give kesp a shorter name"};
    if (name.size() > 12)
        return {
            "warning: kesp finds the lines of station.txt and index.txt only for names of at most 12 characters, and " +
            kesp::quoted(name) + " has " + wholeNumberText(name.size())};
    return {};
}

std::string readInputFile(const std::string& path) {
    std::ifstream file = openInputFile(path, MissingInput::LeaveAlone);
    std::string content;
    char block[1 << 16];
    try {
        // Reads straight from the file buffer in blocks of 65536 bytes. The stream's own read
        // function would catch an exception of the buffer and keep just its bad bit, losing the
        // system's reason. A count of 0 ends the loop.
        for (std::streamsize got; (got = file.rdbuf()->sgetn(block, sizeof block)) > 0;)
            content.append(block, static_cast<std::size_t>(got));
    } catch (const std::ios_base::failure& e) {
        // The file buffer throws the system's reason of a failed read.
        throw InputError(InputError::Kind::CannotRead, path, 0, e.code().message());
    }
    return content;
}

std::optional<std::string> readFileIfThere(const std::string& path) {
    try {
        return readInputFile(path);
    } catch (const InputError& e) {
        // Only a missing file becomes nullopt. An unreadable one has to stay an error, or main
        // would take it as absent and replace a station file with one holding a heading and a
        // single line.
        if (e.kind() == InputError::Kind::NotThere) return std::nullopt;
        throw;
    }
}

}  // namespace kesp
