#include "dialogue/driver.h"

#include <iostream>
#include <string>
#include <string_view>

#include "dialogue/console.h"
#include "dialogue/dialogue.h"
#include "system/console_output.h"
#include "system/process.h"
#include "text/diagnostic.h"

namespace kesp {

int runProgram(std::istream& in, std::ostream& out, std::ostream& errors, FileHooks& hooks) {
    try {
        std::unique_ptr<RunState> state = newRunState();
        ResultFiles files("", hooks);
        files.setWaitNotice(errors, KESP_PROGRAM);
        LineSource consoleInput(in, "the console");
        Console console{consoleInput, out, errors};
        ConsoleAnswers answers(console);
        startRun(out, files);
        const std::string noResults = runStages(out, errors, answers, files, *state);
        if (!noResults.empty()) {
            // Said beside the console, which shows the program's own message.
            out.flush();
            errors << diagnosticLine(KESP_PROGRAM, "no results: " + noResults);
        }
        commonEnding(out, answers, files);
        return noResults.empty() ? 0 : 1;
    } catch (const RunFailure& e) {
        out.flush();
        errors << diagnosticLine(KESP_PROGRAM, e.message());
        if (!e.hint().empty()) errors << diagnosticLine(KESP_PROGRAM, "hint: " + e.hint());
    } catch (const std::bad_alloc&) {
        out.flush();
        errors << diagnosticLine(KESP_PROGRAM, "out of memory");
    }
    return 2;
}

namespace {

constexpr const char* kVersion = "kesp " KESP_VERSION "\n";
constexpr const char* kHelp =
    "usage: kesp\n"
    "\n"
    "Estimates ground-water recharge from a record of daily mean streamflow by\n"
    "recession-curve displacement. kesp takes no arguments: it asks its questions on\n"
    "the console (or reads the answers from standard input, one per line), reads the\n"
    "daily-values file named at the first question, station.txt and index.txt from\n"
    "the working directory, and writes kesppek.txt, kespsum.txt, kespmon.txt,\n"
    "kespqrt.txt and kespWY.txt there.\n"
    "\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "Exit status: 0 when the run wrote its reports, 1 when it ended without results\n"
    "(the reason on standard error), 2 for an input or output error.\n";

// Nothing is opened or created for these: the text, and the status of writing it.
int say(const std::string& text, std::ostream& to, int status) {
    to << text;
    to.flush();
    return to ? status : 2;
}

}  // namespace

int kespMain(int argc, char** argv) {
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (argc == 2 && first == "--help") return say(kHelp, std::cout, 0);
    if (argc == 2 && first == "--version") return say(kVersion, std::cout, 0);
    if (argc > 1) {
        std::string_view wrong = argv[argc - 1];  // with --help or --version, the one too many
        for (int i = argc - 1; i >= 1; --i)
            if (std::string_view(argv[i]) != "--help" && std::string_view(argv[i]) != "--version") wrong = argv[i];
        return say(std::string(KESP_PROGRAM) + ": unexpected argument " + quoted(wrong) +
                       ": kesp asks for its answers on the console\nusage: kesp [--help | --version]\n",
                   std::cerr, 2);
    }
    return runOnStandardConsole();
}

int runOnStandardConsole(FileHooks& hooks) {
    prepareProcess();
    // The standard streams stay on the C library's (the console's output has a
    // buffer of its own, and the answers are a few lines): not synchronised, each
    // would make buffers of its own, a first touch of memory for every one.
    DescriptorOutput console(1);
    std::ostream out(&console);
    std::cin.tie(&out);
    return runProgram(std::cin, out, std::cerr, hooks);
}

}  // namespace kesp
