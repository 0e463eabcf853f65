#include "dialogue/driver.h"

#include <iostream>

#include "dialogue/console.h"
#include "dialogue/dialogue.h"
#include "system/console_output.h"
#include "system/process.h"

namespace kesp {

int runProgram(std::istream& in, std::ostream& out, std::ostream& errors, FileHooks& hooks) {
    const std::string prefix = std::string(KESP_PROGRAM) + ": ";
    try {
        std::unique_ptr<RunState> state = newRunState();
        ResultFiles files("", hooks);
        files.setWaitNotice(errors);
        LineSource consoleInput(in, "the console");
        Console console{consoleInput, out, errors};
        ConsoleAnswers answers(console);
        startRun(out, files);
        const std::string noResults = runStages(out, errors, answers, files, *state);
        if (!noResults.empty()) {
            // Said beside the console, which shows the program's own message.
            out.flush();
            errors << prefix << "no results: " << noResults << '\n';
        }
        commonEnding(out, answers, files);
        return noResults.empty() ? 0 : 1;
    } catch (const RunFailure& e) {
        out.flush();
        errors << prefix << e.what() << '\n';
    } catch (const std::bad_alloc&) {
        out.flush();
        errors << prefix << "out of memory\n";
    }
    return 2;
}

int runOnStandardConsole(FileHooks& hooks) {
    prepareProcess();
    std::ios::sync_with_stdio(false);
    DescriptorOutput console(1);
    std::ostream out(&console);
    std::cin.tie(&out);
    return runProgram(std::cin, out, std::cerr, hooks);
}

}  // namespace kesp
