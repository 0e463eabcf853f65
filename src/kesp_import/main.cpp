// kesp-import: a daily record brought into kesp's daily-values layout, flows in cfs.
//
//   kesp-import INPUT [--out FILE] [--date-column NAME] [--flow-column NAME] [--units cfs|m3/s|l/s]
//               [--area VALUE --area-units sq_mi|km2] [--index VALUE] [--name NAME] [--station-files]
//               [--delimiter comma|semicolon|tab] [--date-format ISO|DMY|MDY]
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "kesp_import/import_error.h"
#include "kesp_import/options.h"
#include "kesp_import/record_import.h"
#include "station/table_edit.h"
#include "system/file_hooks.h"
#include "system/file_set.h"
#include "system/process.h"
#include "text/diagnostic.h"
#include "text/file_path.h"

namespace {

constexpr const char* kProgram = "kesp-import";
// Shown after a usage error and at the top of --help. The option names here and in kHelp are plain
// text, so an option added to parseArguments has to be added to both by hand.
constexpr const char* kUsage =
    "usage: kesp-import INPUT [--out FILE] [--date-column NAME] [--flow-column NAME] [--units cfs|m3/s|l/s]\n"
    "                   [--area VALUE --area-units sq_mi|km2] [--index VALUE] [--name NAME] [--station-files]\n"
    "                   [--delimiter comma|semicolon|tab] [--date-format ISO|DMY|MDY]";

// The text begins with the line break after its opening bracket, so --help shows a blank line
// between kUsage and this. It ends with a line break of its own.
const char* const kHelp = R"help(
Writes the daily record in INPUT as the daily-values file kesp reads, flows in
cubic feet per second, one line per date in calendar order.

INPUT is a tab-separated daily-values file with its "agency" heading line (flow
fields holding words such as Ice are taken as days without a flow), or a table
with a header row, its columns apart by commas, semicolons or tabs (RFC 4180
quoting), with a date column (date, datetime, timestamp, day, time) and a flow
column (flow, discharge, q, value), in any letter case, units in the name or not:
"Discharge (m3/s)", "flow_cfs".

Options:
  --out FILE           the file written (default: INPUT's name with the extension
                       .txt, in the working directory; never INPUT itself)
  --date-column NAME   the date column, by its name in the header
  --flow-column NAME   the flow column, by its name in the header
  --units U            the units of the flows: cfs, m3/s or l/s (default: what the
                       flow column's name says; cfs for an agency file)
  --name NAME          the site number written on each line (default: the agency
                       file's, or 00000000)
  --delimiter D        comma, semicolon or tab (default: found from the header)
  --date-format F      ISO, DMY or MDY, for dates such as 01/02/2000 (default:
                       found from the file when a day above 12 tells)
  --station-files      add or replace the output's line in station.txt beside it,
                       and with --index in index.txt (a file that is not there
                       is made, with a heading)
  --area VALUE --area-units sq_mi|km2
                       the drainage area, for station.txt (written in square
                       miles, with up to two decimals)
  --index VALUE        the recession index, days per log cycle, for index.txt
                       (written with two decimals)
  --help               this text
  --version            the version

Days without a flow (empty cells, NA, NaN, -9999, negative flows, Ice, Eqp, ...)
are written with an empty flow field, which kesp takes as days without data, and
counted on standard error; of a date given twice the later line is kept. Flows in
other units are converted with as many significant digits as they were written
with (at least two).

Exit status: 0 when the file is written, 2 otherwise (a message on standard error
names the file and the line); on an error nothing is written. The output and
the station files are written together, under the lock that kesp takes on their
directory: each is replaced only once all are complete.
)help";

int usage(const std::string& problem) {
    std::cerr << kesp::diagnosticLine(kProgram, problem) << kUsage << "\n";
    return 2;
}

// A file to be written, held in memory as a whole. main gathers the full list before it hands the
// first to the FileSet, so an error in a station file comes before the output is touched.
struct FileText {
    std::string name;  // in the output's directory
    std::string shownAs;
    std::string content;
};

}  // namespace

// Runs in three stages: check the arguments, build the output text in memory, then lock the
// directory and write. The input is converted before the lock is taken, so a wrong date or column
// name ends the run with no file changed and no other run kept waiting.
int main(int argc, char** argv) {
    kesp::useUtf8Arguments(argc, argv);
    kesp::prepareProcess();
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    kesp::Arguments parsed;
    try {
        parsed = kesp::parseArguments(arguments);
    } catch (const kesp::UsageError& e) {
        return usage(e.message());
    }
    if (parsed.request != kesp::Request::Import) {
        std::cout << (parsed.request == kesp::Request::Help ? std::string(kUsage) + "\n" + kHelp
                                                            : std::string(kesp::IMPORT_VERSION) + "\n");
        return std::cout.flush() ? 0 : 2;
    }
    const kesp::ImportOptions& options = parsed.options;
    try {
        const std::string output = kesp::outputPath(options);
        const kesp::OutputPlace place = kesp::outputPlace(output);
        // The edits are worked out before the input is read, so an output name too long for
        // station.txt is refused without reading a long record.
        const std::vector<kesp::StationFileEdit> edits = kesp::stationFileEdits(options, place);
        const std::string input = kesp::readInputFile(options.input);
        const std::string inputName = kesp::nameOf(kesp::filePath(options.input).filename());
        const kesp::ImportedRecord record = kesp::importRecord(input, inputName, options.settings);

        // The station files are read and replaced under the directory's lock, so
        // that no other program's edit of them comes between.
        kesp::FileSet set(place.directory, kesp::processHooks());
        set.lock([] {
            std::cerr << kProgram << ": waiting for another run in this directory to finish writing its files"
                      << std::endl;
        });
        std::vector<FileText> files{{place.name, output, record.text}};
        // The lines for the console grow along with the files but are printed only after commit,
        // so a run that fails before then claims no file as written.
        std::string written = "wrote " + output + ": " + kesp::extentText(record) + "\n";
        for (const kesp::StationFileEdit& edit : edits) {
            const std::string path = set.path(edit.file);
            // A missing file reaches withTableEntry as nullopt, together with the heading.
            // TableEditError is turned into a RunFailure with the path in front, so that the
            // message names the file and the handler below takes it.
            try {
                files.push_back(
                    {edit.file, path,
                     kesp::withTableEntry(kesp::readFileIfThere(path), place.name, edit.field, *edit.heading)});
            } catch (const kesp::TableEditError& e) {
                throw kesp::RunFailure(path + ": " + e.message());
            }
            written += "wrote " + path + ": " + place.name + ", " + std::string(kesp::trimmedBlanks(edit.field)) + " " +
                       edit.unit + "\n";
        }
        // The pointers lead into the strings of `files`, so nothing may be added to it or moved
        // within it while `names` is in use.
        std::vector<const char*> names;
        for (const FileText& file : files) names.push_back(file.name.c_str());
        set.sweep(names);
        // Every file whole in its hidden file before any is renamed into place.
        for (const FileText& file : files) {
            const std::size_t index = set.add(file.name, file.shownAs);
            set.put(index, file.content);
            set.finish(index);
        }
        set.commit();

        // Only now, with the files committed, are the report and the warnings shown. They go to
        // standard error, which leaves standard output to the lines on what was written.
        std::vector<std::string> lines = kesp::reportLines(record.report);
        for (const std::string& warning : kesp::nameWarnings(output)) lines.push_back(warning);
        for (const std::string& line : lines) std::cerr << kesp::diagnosticLine(kProgram, line);
        std::cout << written;
        std::cout.flush();
        // The flush comes before the test because text still in the buffer would hide a failed
        // write until the program ends.
        if (!std::cout) throw kesp::OutputError("the console", "standard output failed");
        return 0;
    } catch (const kesp::UsageError& e) {
        // stationFileEdits throws UsageError too, as the length of the output's name is known only
        // once outputPath has run; it ends like a wrong argument.
        return usage(e.message());
    } catch (const kesp::RunFailure& e) {
        std::cerr << kesp::diagnosticLine(kProgram, e.message());
    } catch (const std::bad_alloc&) {
        // Written from constant text alone, since building a message string could run out of
        // memory again. Like the handler above, it falls through to status 2.
        std::cerr << kProgram << ": out of memory\n";
    }
    return 2;
}
