// Whole runs in a scratch directory. The input holds, separated by the byte 0x01:
// the console answers, the daily-values file "r.txt", "station.txt" and "index.txt".
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "system/console_output.h"
#include "dialogue/driver.h"

using kesp::DiscardOutput;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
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

    std::istringstream answers(parts[0]);
    DiscardOutput discard;
    std::ostream out(&discard);
    std::ostream errors(&discard);
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    kesp::runProgram(answers, out, errors);
    fs::current_path(previous);
    return 0;
}
