// The write phases of kesp and kesp-report under faults made real: a signal at
// every file the programs open, hidden files of other runs, a NUL in an answer,
// and kesp-report's outputs through a full device, a file-size limit, a second run
// at once and a run of kesp between its renames.
#include <chrono>
#include <map>
#include <thread>

#include "e2e/e2e_support.h"

namespace kesp::e2e {
namespace {

using Files = std::map<std::string, std::string>;

const char* const kReportOutputs[] = {"kesp-peaks.csv",    "kesp-days.csv",        "kesp-months.csv",
                                      "kesp-quarters.csv", "kesp-water-years.csv", "kesp-summary.csv",
                                      "kesp-cautions.csv", "kesp-report.html"};
const char* const kResults[] = {"kespsum.txt", "kesppek.txt", "kespmon.txt", "kespqrt.txt", "kespWY.txt"};

// The example's inputs and the answers of a run over 1982 to 1984.
void prepare(const WorkDir& dir) {
    ASSERT_EQ(std::system(("'" KESP_EXAMPLE_GENERATOR "' '" + dir.path().string() + "' >/dev/null").c_str()), 0);
    dir.write("answers.txt", "Indian.txt\n1982\n1984\ny\ny\n\n");
}

std::vector<std::string> hiddenFiles(const fs::path& dir) {
    std::vector<std::string> hidden;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string()[0] == '.') hidden.push_back(entry.path().filename().string());
    std::sort(hidden.begin(), hidden.end());
    return hidden;
}

Files reportOutputs(const WorkDir& dir) {
    Files files;
    for (const char* name : kReportOutputs) files[name] = dir.has(name) ? dir.read(name) : "(none)";
    return files;
}
Files results(const WorkDir& dir) {
    Files files;
    for (const char* name : kResults) files[name] = dir.has(name) ? dir.read(name) : "(none)";
    return files;
}

int shell(const std::string& command) {
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// kesp and kesp-report under strace, a signal delivered at the N-th file each opens
// (its hidden files among them): whatever the moment, no hidden file stays, and
// every file is as it was or wholly new.
TEST(WritePhase, ASignalAtEveryFileOpenedLeavesNoHiddenFile) {
    if (shell("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "no strace";
    WorkDir base;
    prepare(base);
    ASSERT_EQ(runKesp(base, base.read("answers.txt")).status, 0);
    const Files oldResults = results(base);
    // LeakSanitizer cannot run under a tracer: the sanitizer build leaves it out here.
    const std::string untraced = "ASAN_OPTIONS=detect_leaks=0 ";
    const std::string kesp = std::string("'") + KESP_BINARY + "' < answers.txt";
    const std::string report = std::string("'") + KESP_REPORT_BINARY + "'";
    ASSERT_EQ(shell("cd '" + base.path().string() + "' && " + report + " >/dev/null 2>&1"), 0);
    const Files oldOutputs = reportOutputs(base);
    struct Program {
        const char* what;
        std::string command;
    };
    for (const Program& p : {Program{"kesp", kesp}, Program{"kesp-report", report}}) {
        // How many files a run opens.
        WorkDir count;
        copyFiles(base.path(), count.path());
        ASSERT_EQ(shell("cd '" + count.path().string() + "' && " + untraced +
                        "strace -f -qq -o strace.log -e trace=openat " + p.command + " >/dev/null 2>&1"),
                  0);
        const std::string log = count.read("strace.log");
        const long opened = std::count(log.begin(), log.end(), '\n');
        ASSERT_GE(opened, 10) << p.what;
        for (const char* signal : {"SIGTERM", "SIGINT", "SIGHUP"}) {
            for (long when = 1; when <= opened; ++when) {
                SCOPED_TRACE(std::string(p.what) + ", " + signal + " at file " + std::to_string(when));
                WorkDir dir;
                copyFiles(base.path(), dir.path());
                shell("cd '" + dir.path().string() + "' && " + untraced +
                      "strace -f -qq -o /dev/null -e trace=openat -e inject=openat:signal=" + signal +
                      ":when=" + std::to_string(when) + " " + p.command + " >/dev/null 2>&1");
                EXPECT_EQ(hiddenFiles(dir.path()), std::vector<std::string>{});
                // The same inputs give the same results: old and new are alike here.
                EXPECT_EQ(results(dir).at("kesppek.txt"), oldResults.at("kesppek.txt"));
                EXPECT_EQ(reportOutputs(dir).at("kesp-report.html"), oldOutputs.at("kesp-report.html"));
            }
        }
    }
}

// A hidden file says whose it is: a sweep removes those of processes that no
// longer run, and those of earlier versions, and keeps those of running ones, in
// the directory and in the directory a result file's link leads to.
TEST(WritePhase, TheSweepKeepsTheHiddenFilesOfRunningProcesses) {
    WorkDir dir, elsewhere;
    prepare(dir);
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    waitFor(ended);  // a process number that no process has now
    const std::string live = std::to_string(getpid()), dead = std::to_string(ended);
    fs::create_symlink(elsewhere.path() / "peaks.txt", dir.path() / "kesppek.txt");
    const std::vector<std::string> kept = {".kesppek.txt.tmp-" + live + "-7", ".kespsum.txt.tmp-" + live + "-0"};
    for (const std::string& name : kept) dir.write(name, "a running process's\n");
    for (const std::string& name :
         {".kesppek.txt.tmp-" + dead + "-0", std::string(".kespmon.txt.tmp-aB3xYz"), ".kespWY.txt.tmp-" + dead + "-12"})
        dir.write(name, "left by a killed run\n");
    elsewhere.write(".peaks.txt.tmp-" + dead + "-3", "left by a killed run\n");
    elsewhere.write(".peaks.txt.tmp-" + live + "-3", "a running process's\n");
    elsewhere.write(".other.txt.tmp-" + dead + "-3", "not a result file's\n");
    ASSERT_EQ(runKesp(dir, dir.read("answers.txt")).status, 0);
    EXPECT_EQ(hiddenFiles(dir.path()), kept);
    EXPECT_EQ(hiddenFiles(elsewhere.path()),
              (std::vector<std::string>{".other.txt.tmp-" + dead + "-3", ".peaks.txt.tmp-" + live + "-3"}));
    EXPECT_TRUE(elsewhere.read("peaks.txt").starts_with("  THIS IS FILE kesppek.txt"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "kesppek.txt"));
}

// A NUL in an answer is shown escaped, and no file is opened under the name
// before it.
TEST(WritePhase, ANulInAnAnswerIsShownEscaped) {
    WorkDir dir;
    prepare(dir);
    RunResult r = runKesp(dir, std::string("ver\0de.txt\n", 11));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.errors, "kesp: ver\\0de.txt: the file cannot be opened: a file name cannot hold a NUL character\n");
    EXPECT_FALSE(dir.has("ver"));
    r = runKesp(dir, std::string("Indian.txt\n1982\n1984\nma\0ybe\ny\n\n", 31));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errors, "kesp: warning: the console, line 4: \"ma\\0ybe\" is not y or n: taken as yes\n");
}

struct ReportRun {
    int status;
    std::string errors;
};

// kesp-report in DIR with nothing on its standard input and its output and errors
// in IO's "out" and "err".
Launch reportLaunch(const WorkDir& dir, const WorkDir& io, const std::string& binary) {
    io.write("none", "");
    Launch how;
    how.binary = binary;
    how.dir = dir.path();
    how.input = io.path() / "none";
    how.output = io.path() / "out";
    how.errors = io.path() / "err";
    return how;
}

ReportRun runReportIn(const WorkDir& dir, long fileSizeLimit = -1, const std::string& binary = KESP_REPORT_BINARY,
                      std::vector<std::pair<std::string, std::string>> environment = {}) {
    WorkDir io;
    Launch how = reportLaunch(dir, io, binary);
    how.fileSizeLimit = fileSizeLimit;
    how.environment = std::move(environment);
    const Ended ended = waitFor(launch(how));
    return {ended.status, io.read("err")};
}

// kesp-report's outputs, through a link to a full device or under a file-size
// limit: status 2, the file named, and every old output as it was.
TEST(WritePhase, KespReportLeavesEveryOldOutputOnAFailure) {
    WorkDir base;
    prepare(base);
    ASSERT_EQ(runKesp(base, base.read("answers.txt")).status, 0);
    ASSERT_EQ(runReportIn(base).status, 0);
    std::uintmax_t largestCsv = 0;
    for (const char* name : kReportOutputs)
        if (std::string(name).ends_with(".csv")) largestCsv = std::max(largestCsv, fs::file_size(base.path() / name));
    ASSERT_LT(largestCsv + 4096, fs::file_size(base.path() / "kesp-report.html"));
    struct Fault {
        const char* what;
        const char* link;  // an output made a link to /dev/full
        long sizeLimit;
        std::string error;
    };
    const Fault faults[] = {
        {"kesp-days.csv on a full device", "kesp-days.csv", -1,
         "kesp-report: cannot write kesp-days.csv: No space left on device\n"},
        {"kesp-report.html on a full device", "kesp-report.html", -1,
         "kesp-report: cannot write kesp-report.html: No space left on device\n"},
        {"a file-size limit below the page", nullptr, static_cast<long>(largestCsv + 4096),
         "kesp-report: cannot write kesp-report.html: File too large\n"},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        if (f.link != nullptr && !fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
        WorkDir dir;
        copyFiles(base.path(), dir.path());
        for (const char* name : kReportOutputs) dir.write(name, std::string("old ") + name + "\n");
        if (f.link != nullptr) {
            fs::remove(dir.path() / f.link);
            fs::create_symlink("/dev/full", dir.path() / f.link);
        }
        const ReportRun r = runReportIn(dir, f.sizeLimit);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.errors.ends_with(f.error)) << r.errors;
        for (const char* name : kReportOutputs) {
            if (f.link == nullptr || std::string(name) != f.link) {
                EXPECT_EQ(dir.read(name), std::string("old ") + name + "\n") << name;
            }
        }
        EXPECT_EQ(hiddenFiles(dir.path()), std::vector<std::string>{});
    }
}

// kesp-report holds the directory's lock, the one kesp takes: a kesp run, or a
// second kesp-report, waits for it and says so; kesp-report's outputs are all of the
// run it read.
TEST(WritePhase, KespReportHoldsTheLockThatKespTakes) {
    WorkDir dir, io;
    prepare(dir);
    ASSERT_EQ(runKesp(dir, dir.read("answers.txt")).status, 0);
    // Held before its first rename.
    const std::string log = (io.path() / "log").string(), resume = (io.path() / "resume").string();
    int renameStep = 0;
    {
        WorkDir steps, probe;
        copyFiles(dir.path(), probe.path());
        ASSERT_EQ(
            runReportIn(probe, -1, KESP_REPORT_PAUSED_BINARY, {{"KESP_STEP_LOG", (steps.path() / "log").string()}})
                .status,
            0);
        std::istringstream lines(steps.read("log"));
        for (std::string line; std::getline(lines, line);)
            if (renameStep == 0 && line.find(" rename ") != std::string::npos) renameStep = std::stoi(line);
    }
    ASSERT_GT(renameStep, 1);
    WorkDir reportIo;
    Launch held = reportLaunch(dir, reportIo, KESP_REPORT_PAUSED_BINARY);
    held.environment = heldBefore(renameStep, log, resume);
    const pid_t holding = launch(held);
    ASSERT_TRUE(waitForSteps(log, renameStep));
    // A run of kesp over another period meanwhile, and a second kesp-report.
    dir.write("answers2.txt", "Indian.txt\n1985\n1987\ny\ny\n\n");
    WorkDir kespIo, secondIo;
    Launch kesp;
    kesp.dir = dir.path();
    kesp.input = dir.path() / "answers2.txt";
    kesp.output = kespIo.path() / "console";
    kesp.errors = kespIo.path() / "errors";
    const pid_t waiting = launch(kesp);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(readFile(kespIo.path() / "errors"),
              "kesp: waiting for another run in this directory to finish writing its result files\n");
    EXPECT_EQ(readFile(dir.path() / "kesppek.txt").find("1985"), std::string::npos);  // not yet
    writeFile(resume, "");
    EXPECT_EQ(waitFor(holding).status, 0);
    EXPECT_EQ(waitFor(waiting).status, 0);
    // The outputs are those of the run kesp-report read (1982-1984), all of them.
    WorkDir reference;
    prepare(reference);
    ASSERT_EQ(runKesp(reference, reference.read("answers.txt")).status, 0);
    ASSERT_EQ(runReportIn(reference).status, 0);
    EXPECT_EQ(reportOutputs(dir), reportOutputs(reference));
    EXPECT_NE(dir.read("kesppek.txt").find("1985"), std::string::npos);  // kesp's run came after
    EXPECT_EQ(hiddenFiles(dir.path()), std::vector<std::string>{});
}

// kesp-report killed at every step of its write phase: each output old or wholly
// new, and no hidden file after a signal it can catch; what SIGKILL leaves, the
// next run removes.
TEST(WritePhase, KespReportKilledAtEveryStep) {
    WorkDir base;
    prepare(base);
    ASSERT_EQ(runKesp(base, base.read("answers.txt")).status, 0);
    ASSERT_EQ(runReportIn(base).status, 0);
    const Files fresh = reportOutputs(base);
    int steps = 0;
    {
        WorkDir steps_, probe;
        copyFiles(base.path(), probe.path());
        ASSERT_EQ(
            runReportIn(probe, -1, KESP_REPORT_PAUSED_BINARY, {{"KESP_STEP_LOG", (steps_.path() / "log").string()}})
                .status,
            0);
        const std::string log = steps_.read("log");
        steps = static_cast<int>(std::count(log.begin(), log.end(), '\n'));
    }
    ASSERT_GE(steps, 22);  // lock, 7 x (create, write, close), 7 renames
    for (int signal : {SIGKILL, SIGTERM}) {
        for (int step = 1; step <= steps; ++step) {
            SCOPED_TRACE("signal " + std::to_string(signal) + " before step " + std::to_string(step));
            WorkDir dir, io;
            copyFiles(base.path(), dir.path());
            for (const char* name : kReportOutputs) dir.write(name, std::string("old ") + name + "\n");
            Launch how = reportLaunch(dir, io, KESP_REPORT_PAUSED_BINARY);
            how.environment = heldBefore(step, io.path() / "log", io.path() / "never");
            const pid_t pid = launch(how);
            ASSERT_TRUE(waitForSteps(io.path() / "log", step));
            kill(pid, signal);
            EXPECT_EQ(waitFor(pid).signal, signal);
            for (const char* name : kReportOutputs) {
                const std::string now = dir.read(name);
                EXPECT_TRUE(now == std::string("old ") + name + "\n" || now == fresh.at(name)) << name;
            }
            if (signal == SIGKILL) {
                EXPECT_EQ(runReportIn(dir).status, 0);
            }
            EXPECT_EQ(hiddenFiles(dir.path()), std::vector<std::string>{});
        }
    }
}

}  // namespace
}  // namespace kesp::e2e
