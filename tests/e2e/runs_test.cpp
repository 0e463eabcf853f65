// The whole runs of tests/runs, each with its expected console, status and result
// files, compared byte for byte.
#include "e2e/e2e_support.h"

namespace kesp::e2e {
namespace {

// A case directory holds input/, with stdin.txt and the files to copy, and expected/, with
// stdout.txt, status.txt and the files the run must leave behind.
TEST(Runs, EachGivesItsExpectedConsoleAndFiles) {
    const fs::path runs = fs::path(KESP_SOURCE_DIR) / "tests" / "runs";
    int cases = 0;
    for (const auto& entry : fs::directory_iterator(runs)) {
        if (!entry.is_directory()) continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++cases;
        WorkDir dir;
        std::vector<std::string> inputs;
        for (const auto& file : fs::directory_iterator(entry.path() / "input")) {
            // Fed to the program as its console input, so it is neither copied nor expected in the
            // directory afterwards.
            if (file.path().filename() == "stdin.txt") continue;
            fs::copy_file(file.path(), dir.path() / file.path().filename());
            inputs.push_back(file.path().filename().string());
        }
        const RunResult r = runKesp(dir, readFile(entry.path() / "input" / "stdin.txt"));
        const fs::path expected = entry.path() / "expected";
        EXPECT_EQ(r.console, readFile(expected / "stdout.txt"));
        EXPECT_EQ(std::to_string(r.status) + "\n", readFile(expected / "status.txt"));
        // Copied inputs must still be there after the run; expected/ lists just the files added to
        // them.
        std::vector<std::string> want = inputs;
        for (const auto& file : fs::directory_iterator(expected)) {
            const std::string name = file.path().filename().string();
            if (name == "stdout.txt" || name == "status.txt") continue;
            want.push_back(name);
            EXPECT_EQ(dir.read(name), readFile(file.path())) << name;
        }
        // Directory iteration has no fixed order, so the names are sorted before the two lists are
        // compared.
        std::sort(want.begin(), want.end());
        EXPECT_EQ(dir.names(), want);
    }
    // Guards against a missing case passing unnoticed; a new case directory needs this number
    // raised.
    EXPECT_EQ(cases, 3);
}

}  // namespace
}  // namespace kesp::e2e
