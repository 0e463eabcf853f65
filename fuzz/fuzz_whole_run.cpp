// Whole runs in a scratch directory. The input holds, separated by the byte 0x01:
// the console answers, the daily-values file "r.txt", "station.txt" and "index.txt".
// What every run must keep: an exit status of 0, 1 or 2; no hidden file left; the
// result files all as they were, or, after a run that wrote its reports, the
// summary grown by one line and the reports new; and then kesp-report, repeating
// the run from its files, gives the same kesppek.txt.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dialogue/console.h"
#include "dialogue/dialogue.h"
#include "kesp_report/reproduce.h"
#include "system/console_output.h"
#include "text_reports/file_names.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The run as kesp's driver makes it, in `dir`; the exit status.
int run(const fs::path& dir, const std::string& answers, kesp::RunState& state) {
    std::istringstream in(answers);
    kesp::DiscardOutput discard;
    std::ostream out(&discard);
    try {
        kesp::ResultFiles files(dir.string());
        kesp::LineSource consoleInput(in, "the console");
        kesp::Console console{consoleInput, out, out};
        kesp::ConsoleAnswers typed(console);
        kesp::startRun(out, files);
        const std::string noResults =
            kesp::runStages(out, out, typed, files, state, {dir.string(), kesp::MissingInput::CreateEmpty, {}});
        kesp::commonEnding(out, typed, files);
        return noResults.empty() ? 0 : 1;
    } catch (const kesp::RunFailure&) {
        return 2;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "kesp-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return fs::path(pattern);
    }();
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());

    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0x01 && parts.size() < 4) {
            parts.emplace_back();
        } else {
            parts.back() += static_cast<char>(data[i]);
        }
    }
    parts.resize(4);
    const char* names[] = {nullptr, "r.txt", "station.txt", "index.txt"};
    for (int i = 1; i < 4; ++i) std::ofstream(dir / names[i], std::ios::binary) << parts[i];
    for (const char* name : kesp::RESULT_FILE_NAMES) std::ofstream(dir / name, std::ios::binary) << "old\r\n";

    std::unique_ptr<kesp::RunState> state = kesp::newRunState();
    const int status = run(dir, parts[0], *state);
    if (status < 0 || status > 2) std::abort();
    // No hidden file of a result file left (a typed name such as ".5" is an input
    // file, left empty where it was missing).
    for (const auto& entry : fs::directory_iterator(dir))
        for (const char* name : kesp::RESULT_FILE_NAMES)
            if (entry.path().filename().string().starts_with("." + std::string(name) + ".tmp-")) std::abort();
    const bool wrote = readFile(dir / kesp::PEAK_FILE_NAME) != "old\r\n";
    for (const char* name : kesp::RESULT_FILE_NAMES) {
        const std::string now = readFile(dir / name);
        if (std::string(name) == kesp::SUMMARY_FILE_NAME) {
            const bool grown = now.starts_with("old\r\n") && now.size() > 5 && now.ends_with("\r\n") &&
                               now.find("\r\n", 5) == now.size() - 2;
            if (wrote ? !grown : now != "old\r\n") std::abort();
        } else if ((now == "old\r\n") == wrote) {
            std::abort();  // some reports new and others old
        }
    }
    if (wrote && status != 0) std::abort();
    if (wrote) {
        // The files the run leaves repeat it.
        const kesp::RunSettings& s = state->settings;
        try {
            kesp::reproduceRun(dir, s.zeroFlows ? std::optional<float>(s.zeroFlow) : std::nullopt);
        } catch (const kesp::RunFailure&) {
            std::abort();
        }
    }
    return 0;
}
