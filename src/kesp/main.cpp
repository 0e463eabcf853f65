// kesp: ground-water recharge from a daily streamflow record by recession-curve
// displacement. The dialogue runs on the console; the only arguments are --help
// and --version.
#include <cstdio>
#include <cstring>

#include "dialogue/driver.h"

namespace {

constexpr const char* kVersion = "kesp 1.0\n";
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
int say(const char* text, std::FILE* to, int status) {
    const bool written = std::fputs(text, to) >= 0 && std::fflush(to) == 0;
    return written ? status : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return say(kHelp, stdout, 0);
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return say(kVersion, stdout, 0);
    if (argc > 1) {
        const char* wrong = argv[argc - 1];  // with --help or --version, the one too many
        for (int i = argc - 1; i >= 1; --i)
            if (std::strcmp(argv[i], "--help") != 0 && std::strcmp(argv[i], "--version") != 0) wrong = argv[i];
        std::fprintf(stderr, "kesp: unexpected argument \"%s\": kesp asks for its answers on the console\n", wrong);
        return say("usage: kesp [--help | --version]\n", stderr, 2);
    }
    return kesp::runOnStandardConsole();
}
