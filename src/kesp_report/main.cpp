// kesp-report: the tables and figures of a finished run of kesp.
//
//   kesp-report [DIR] [--zero-flow VALUE]
//
// Repeats the run whose kesppek.txt, station.txt and daily-values file are in DIR
// (the working directory by default), checks that it gives kesppek.txt byte for
// byte, then writes its CSV tables and kesp-report.html into DIR.
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "system/process.h"
#include "system/file_set.h"
#include "kesp_report/html.h"
#include "kesp_report/reproduce.h"
#include "kesp_report/tables.h"
#include "text/file_path.h"
#include "text/numbers.h"

namespace {

constexpr const char* kProgram = "kesp-report";
constexpr const char* kVersion = "kesp-report " KESP_VERSION;
constexpr const char* kUsage = "usage: kesp-report [DIR] [--zero-flow VALUE]";

const char* const kHelp = R"(usage: kesp-report [DIR] [--zero-flow VALUE]

Writes the tables and figures of a finished run of kesp into DIR (default: the
working directory), which holds the run's kesppek.txt, its station.txt and the
daily-values file that kesppek.txt names. The run is repeated in memory and must
give kesppek.txt byte for byte; otherwise nothing is written.

Files written, each replaced whole:
  kesp-peaks.csv        one row per peak: dates, days, flows, C, DELQ, RECH
  kesp-days.csv         every day of the period: flow as used, recession day
  kesp-months.csv       recharge by month, as kespmon.txt (empty where incomplete)
  kesp-quarters.csv     recharge by quarter year, as kespqrt.txt
  kesp-water-years.csv  recharge by water year, as kespWY.txt
  kesp-summary.csv      the run's summary, as kespsum.txt
  kesp-report.html      the hydrograph, a panel per water year, recharge bars

Options:
  --zero-flow VALUE  the flow in cfs that the run gave days of zero flow
                     (default 0.01, what kesp uses unless told otherwise)
  --help             this text
  --version          the version

Exit status: 0 when every file is written, 2 otherwise (a message on standard
error names the file and the line).
)";

static_assert(kesp::DEFAULT_ZERO_FLOW == 0.01f, "the flow named in the texts");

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
    std::optional<float> zeroFlow;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kHelp;
            return std::cout.flush() ? 0 : 2;
        }
        if (arg == "--version") {
            std::cout << kVersion << "\n";
            return std::cout.flush() ? 0 : 2;
        }
        if (arg == "--zero-flow") {
            if (i + 1 == argc) return usage("--zero-flow needs a value");
            const auto value = kesp::parseFreeFormReal(argv[++i]);
            if (!value) return usage("--zero-flow takes a number of cfs, not \"" + std::string(argv[i]) + "\"");
            if (!(*value > 0.0f)) return usage("--zero-flow must be greater than zero, as kesp requires");
            zeroFlow = *value;
        } else if (arg.starts_with("-") && arg != "-") {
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
        const kesp::ReproducedRun run = kesp::reproduceRun(dir, zeroFlow);
        for (const kesp::Warning& w : run.warnings) std::cerr << kesp::warningLine(kProgram, w);
        if (run.zeroFlows && !zeroFlow)
            std::cerr << kProgram << ": warning: the period has days of zero flow, taken as 0.01 cfs as kesp takes them "
                         "unless told otherwise; if the run was given another flow, give it with --zero-flow\n";
        std::vector<kesp::NamedText> files = kesp::csvTables(run);
        files.push_back({kesp::KESP_REPORT_FILE_NAMES[6], kesp::htmlReport(run)});
        // Every output whole in its hidden file before any is renamed into place.
        std::string written;
        for (const kesp::NamedText& file : files) {
            const std::string shown = set.path(file.name);
            const std::size_t index = set.add(file.name, shown);
            set.put(index, file.content);
            set.finish(index);
            written += "wrote " + shown + "\n";
        }
        set.commit();
        std::cout << written;
        std::cout.flush();
        if (!std::cout) throw kesp::OutputError("the console", "standard output failed");
        return 0;
    } catch (const kesp::RunFailure& e) {
        std::cerr << kesp::diagnosticLine(kProgram, e.message());
    } catch (const std::bad_alloc&) {
        std::cerr << kProgram << ": out of memory\n";
    }
    return 2;
}
