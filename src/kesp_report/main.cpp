// kesp-report: the tables and figures of a finished run of kesp.
//
//   kesp-report [DIR] [--zero-flow VALUE] [--bfi-max VALUE]
//
// Repeats the run whose kesppek.txt, station.txt and daily-values file are in DIR
// (the working directory by default), checks that it gives kesppek.txt byte for
// byte, then writes its CSV tables and kesp-report.html into DIR.
#include <charconv>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "system/process.h"
#include "system/file_set.h"
#include "kesp_report/context.h"
#include "kesp_report/html.h"
#include "kesp_report/reproduce.h"
#include "kesp_report/tables.h"
#include "text/file_path.h"
#include "text/numbers.h"

namespace {

// Reads the command line, then repeats a finished run in memory and writes its tables and page as
// one set. The flow for zero days goes into the repeated run itself, while the baseflow index goes
// only into the context built afterwards. Both writers see a plain sink of named texts, and a
// small adapter passes what they give it to the locked file set. The order matters: lock, sweep,
// repeat the run, build the context, write the outputs, commit, and only then report them on
// standard output.
constexpr const char* kProgram = "kesp-report";
constexpr const char* kVersion = "kesp-report " KESP_VERSION;
constexpr const char* kUsage = "usage: kesp-report [DIR] [--zero-flow VALUE] [--bfi-max VALUE]";

const char* const kHelp = R"(usage: kesp-report [DIR] [--zero-flow VALUE] [--bfi-max VALUE]

Writes the tables and figures of a finished run of kesp into DIR (default: the
working directory), which holds the run's kesppek.txt, its station.txt and the
daily-values file that kesppek.txt names. The run is repeated in memory and must
give kesppek.txt byte for byte; otherwise nothing is written.

Files written, each replaced whole:
  kesp-peaks.csv        one row per peak: dates, days, flows, C, DELQ, RECH
  kesp-days.csv         every day of the period: its day as kesppek.txt counts
                        it, flow as used, recession day, base flow
  kesp-months.csv       recharge by month, as kespmon.txt (empty where incomplete)
  kesp-quarters.csv     recharge by quarter year, as kespqrt.txt, with runoff,
                        base flow and recharge over runoff
  kesp-water-years.csv  recharge by water year, as kespWY.txt, with runoff,
                        base flow and recharge over runoff
  kesp-summary.csv      the run's summary, as kespsum.txt, with the station,
                        the baseflow index, the mean runoff and the cautions
  kesp-cautions.csv     one row per caution the record gives
  kesp-report.html      the hydrograph, a panel per water year, the bars of
                        runoff, base flow and recharge

Options:
  --zero-flow VALUE  the flow in cfs that the run gave days of zero flow
                     (default 0.01, what kesp uses unless told otherwise)
  --bfi-max VALUE    the largest baseflow index of the base-flow filter,
                     between 0 and 1 (default 0.80, for perennial streams on
                     porous aquifers; 0.50 ephemeral streams on porous
                     aquifers, 0.25 perennial streams on hard rock)
  --help             this text
  --version          the version

Exit status: 0 when every file is written, 2 otherwise (a message on standard
error names the file and the line).
)";

// The help and the zero-flow warning spell these defaults out as text, so a changed constant stops
// the build here until the wording is changed with it.
static_assert(kesp::DEFAULT_ZERO_FLOW == 0.01f, "the flow named in the texts");
static_assert(kesp::DEFAULT_BFI_MAX == 0.80, "the index named in the help");

// A number that is the whole of `text`.
bool parseWhole(std::string_view text, double& value) {
    // from_chars skips no leading blanks and takes no plus sign, so " 0.5" and "+0.5" are refused.
    // For "0.5x" it stops at the x, the end test fails and the result is false, yet value already
    // holds 0.5: callers must not use value after a false return.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Returns the exit status rather than exiting, so that main can report and leave in one return
// statement.
int usage(const std::string& problem) {
    std::cerr << kProgram << ": " << problem << "\n" << kUsage << "\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    kesp::useUtf8Arguments(argc, argv);
    kesp::prepareProcess();
    std::filesystem::path dir = ".";
    bool dirGiven = false;
    // Left empty unless the option is given, which is not the same as the default: an explicit
    // --zero-flow 0.01 silences the warning about zero flows further down.
    std::optional<float> zeroFlow;
    double bfiMax = kesp::DEFAULT_BFI_MAX;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kHelp;
            // Flushed before the status is chosen, so that a failed write, to a full disk for
            // example, gives 2 and not 0.
            return std::cout.flush() ? 0 : 2;
        }
        if (arg == "--version") {
            std::cout << kVersion << "\n";
            return std::cout.flush() ? 0 : 2;
        }
        if (arg == "--zero-flow") {
            if (i + 1 == argc) return usage("--zero-flow needs a value");
            // The next argument is taken as the value whatever it looks like: in "--zero-flow -1"
            // the -1 is not tried as an option but fails the test for a positive flow.
            const auto value = kesp::parseFreeFormReal(argv[++i]);
            if (!value) return usage("--zero-flow takes a number of cfs, not \"" + std::string(argv[i]) + "\"");
            // Written as a negated comparison so that a NaN is refused too; *value <= 0 would let
            // it through.
            if (!(*value > 0.0f)) return usage("--zero-flow must be greater than zero, as kesp requires");
            zeroFlow = *value;
        } else if (arg == "--bfi-max") {
            if (i + 1 == argc) return usage("--bfi-max needs a value");
            const std::string_view text = argv[++i];
            // Both bounds are excluded, and a parsed "nan" fails the comparisons as well. When the
            // option is repeated, the last value counts.
            if (!parseWhole(text, bfiMax) || !(bfiMax > 0.0 && bfiMax < 1.0))
                return usage("--bfi-max takes a number between 0 and 1, not \"" + std::string(text) + "\"");
        } else if (arg.starts_with("-") && arg != "-") {
            // A lone "-" does not come here; it is taken as a directory name.
            return usage("unknown option " + std::string(arg));
        } else if (!dirGiven) {
            dir = kesp::filePath(arg);
            dirGiven = true;
        } else {
            return usage("one directory at most");
        }
    }
    try {
        // The directory's lock, the one kesp takes, from before the run's files are read
        // until every output is in place: no run of kesp, nor of kesp-report, comes between.
        kesp::FileSet set(dirGiven ? kesp::nameOf(dir) : std::string(), kesp::processHooks());
        set.lock([] {
            std::cerr << kProgram << ": waiting for another run in this directory to finish writing its files"
                      << std::endl;
        });
        set.sweep(kesp::KESP_REPORT_FILE_NAMES);
        kesp::ReproducedRun run = kesp::reproduceRun(dir, zeroFlow);
        for (const kesp::Warning& w : run.warnings) std::cerr << kesp::warningLine(kProgram, w);
        if (run.zeroFlows && !zeroFlow)
            std::cerr << kProgram
                      << ": warning: the period has days of zero flow, taken as 0.01 cfs as kesp takes them "
                         "unless told otherwise; if the run was given another flow, give it with --zero-flow\n";
        const kesp::RunContext context = kesp::takeContext(run, dir, bfiMax);
        // Every output whole in its hidden file, written as it is made, before any is
        // renamed into place.
        class SetFiles : public kesp::TextFiles {
        public:
            // Holds only a reference, so the set must outlive this object; it does, being declared
            // first in the same block.
            explicit SetFiles(kesp::FileSet& set) : set_(set) {}
            void open(const char* name) override {
                shown_ = set_.path(name);
                // The index serves every write and close until the next open, so one file must be
                // closed before another is opened.
                file_ = set_.add(name, shown_);
            }
            void write(std::string_view part) override { set_.put(file_, part); }
            void close() override {
                set_.finish(file_);
                // Gathered here and printed only after the commit, so that a failure on the way
                // claims no file as written.
                written += "wrote " + shown_ + "\n";
            }
            std::string written;

        private:
            kesp::FileSet& set_;
            std::string shown_;
            std::size_t file_ = 0;
        } files(set);
        kesp::writeCsvTables(run, context, files);
        kesp::writeHtmlReport(run, context, files);
        set.commit();
        std::cout << files.written;
        std::cout.flush();
        // By now the outputs are in place; only the list of them failed to reach the console, and
        // the run still ends with a message and status 2.
        if (!std::cout) throw kesp::OutputError("the console", "standard output failed");
        return 0;
    } catch (const kesp::RunFailure& e) {
        std::cerr << kesp::diagnosticLine(kProgram, e.message());
    } catch (const std::bad_alloc&) {
        std::cerr << kProgram << ": out of memory\n";
    }
    // Reached only from the handlers above, since success returns from inside the try block.
    return 2;
}
