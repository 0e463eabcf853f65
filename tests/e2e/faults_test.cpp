// Faults made real, with the guarantee checked after each: every result file is
// as it was or wholly new, the summary file gains only whole lines of complete
// runs, and no hidden file of the write phase stays behind.
#include <chrono>
#include <map>
#include <thread>

#include "e2e/e2e_support.h"

namespace kesp::e2e {
namespace {

using Files = std::map<std::string, std::string>;
const char* const kReports[] = {"kesppek.txt", "kespmon.txt", "kespqrt.txt", "kespWY.txt"};
const char* const kSummary = "kespsum.txt";
const Files kOld = {{"kespsum.txt", "an earlier run\r\n"},
                    {"kesppek.txt", "old peaks\r\n"},
                    {"kespmon.txt", "old months\r\n"},
                    {"kespqrt.txt", "old quarters\r\n"},
                    {"kespWY.txt", "old water years\r\n"}};

// The example's inputs with the answers of a run over `first` to `last` (years
// without zero flows unless they hold 1988), and the result files of an earlier run.
void prepare(const WorkDir& dir, int first = 1982, int last = 2010) {
    ASSERT_EQ(std::system(("'" KESP_EXAMPLE_GENERATOR "' '" + dir.path().string() + "' >/dev/null").c_str()), 0);
    const bool zeros = first <= 1988 && last >= 1988;
    dir.write("answers.txt", "Indian.txt\n" + std::to_string(first) + "\n" + std::to_string(last) + "\n" +
                                 (zeros ? "y\n" : "") + "y\ny\n\n");
    for (const auto& [name, content] : kOld) dir.write(name, content);
}

Files results(const WorkDir& dir) {
    Files files;
    for (const auto& [name, content] : kOld) {
        const fs::path path = dir.path() / name;
        files[name] = !fs::exists(path) ? "(none)" : fs::is_regular_file(path) ? dir.read(name) : "(not a file)";
    }
    return files;
}

// The result files of an undisturbed run over the same years.
Files freshResults(int first = 1982, int last = 2010) {
    WorkDir dir;
    prepare(dir, first, last);
    const RunResult run = runKesp(dir, dir.read("answers.txt"));
    EXPECT_EQ(run.status, 0) << run.errors;
    return results(dir);
}

std::vector<std::string> hiddenFiles(const WorkDir& dir) {
    std::vector<std::string> hidden;
    for (const std::string& name : dir.names())
        if (name[0] == '.') hidden.push_back(name);
    return hidden;
}

// Each report old or wholly new, the summary old or with the new line, and the new
// line only beside four new reports.
void expectAllOrNothing(const WorkDir& dir, const Files& fresh, const std::vector<std::string>& skip = {}) {
    const Files now = results(dir);
    auto skipped = [&](const std::string& name) { return std::find(skip.begin(), skip.end(), name) != skip.end(); };
    for (const char* name : kReports) {
        if (skipped(name)) continue;
        EXPECT_TRUE(now.at(name) == kOld.at(name) || now.at(name) == fresh.at(name))
            << name << " is neither old nor new: " << now.at(name).size() << " bytes";
    }
    if (skipped(kSummary)) return;
    EXPECT_TRUE(now.at(kSummary) == kOld.at(kSummary) || now.at(kSummary) == fresh.at(kSummary)) << now.at(kSummary);
    if (now.at(kSummary) == fresh.at(kSummary)) {
        for (const char* name : kReports) EXPECT_EQ(now.at(name), fresh.at(name)) << name << " beside the new line";
    }
}

Launch launchIn(const WorkDir& dir, const WorkDir& io, const std::string& binary = KESP_BINARY) {
    Launch how;
    how.binary = binary;
    how.dir = dir.path();
    how.input = dir.path() / "answers.txt";
    how.output = io.path() / "console";
    how.errors = io.path() / "errors";
    return how;
}

// A summary file of many earlier runs, larger than any report.
const std::string kLongSummary = [] {
    std::string text;
    while (text.size() < 256 * 1024) text += "an earlier run " + std::to_string(text.size()) + "\r\n";
    return text;
}();

TEST(Faults, AWriteFailureLeavesEveryFileOldOrNewAndTheSummaryUnchanged) {
    const Files fresh = freshResults();
    std::uintmax_t largestReport = 0;
    for (const char* name : kReports) largestReport = std::max<std::uintmax_t>(largestReport, fresh.at(name).size());
    ASSERT_LT(largestReport + 4096, kLongSummary.size());
    struct Fault {
        const char* what;
        const char* link;  // a result file made a link to /dev/full
        long sizeLimit;    // or a file-size limit
        const char* error;
        bool longSummary;  // the summary of earlier runs is kLongSummary
    };
    // Whatever fails, no report is replaced and the summary is as it was: the
    // summary's new content, like the reports', is complete before any rename.
    const Fault faults[] = {
        {"kesppek.txt on a full device", "kesppek.txt", -1, "kesp: cannot write kesppek.txt: No space left on device\n",
         false},
        {"kespWY.txt on a full device", "kespWY.txt", -1, "kesp: cannot write kespWY.txt: No space left on device\n",
         false},
        {"kespsum.txt on a full device", "kespsum.txt", -1, "kesp: cannot write kespsum.txt: No space left on device\n",
         false},
        {"a file-size limit below the peak file", nullptr, 30000, "kesp: cannot write kesppek.txt: File too large\n",
         false},
        {"a file-size limit above every report but below the summary", nullptr, static_cast<long>(largestReport + 4096),
         "kesp: cannot write kespsum.txt: File too large\n", true},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        if (f.link != nullptr && !fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
        WorkDir dir, io;
        prepare(dir);
        if (f.longSummary) dir.write(kSummary, kLongSummary);
        if (f.link != nullptr) {
            fs::remove(dir.path() / f.link);
            fs::create_symlink("/dev/full", dir.path() / f.link);
        }
        Launch how = launchIn(dir, io);
        how.fileSizeLimit = f.sizeLimit;
        const Ended ended = waitFor(launch(how));
        EXPECT_EQ(ended.status, 2);
        EXPECT_EQ(io.read("errors"), f.error);
        const Files now = results(dir);
        for (const char* name : kReports) {
            if (f.link != nullptr && std::string(name) == f.link) continue;
            EXPECT_EQ(now.at(name), kOld.at(name)) << name;
        }
        if (f.link == nullptr || std::string(f.link) != kSummary) {
            EXPECT_EQ(now.at(kSummary), f.longSummary ? kLongSummary : kOld.at(kSummary));
        }
        EXPECT_EQ(hiddenFiles(dir), std::vector<std::string>{});
    }
}

TEST(Faults, AFullFileSystem) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    const Files fresh = freshResults();
    WorkDir dir;
    prepare(dir);
    // A file system that holds the inputs and the old results, and 40 KiB more:
    // room for three of the reports but not for the peak file.
    WorkDir mounted;
    std::uintmax_t size = 0;
    for (const std::string& name : dir.names()) size += (fs::file_size(dir.path() / name) + 4095) / 4096 * 4096;
    size += 40 * 1024;
    const std::string mount =
        "mount -t tmpfs -o size=" + std::to_string(size) + " tmpfs '" + mounted.path().string() + "' 2>/dev/null";
    if (std::system(mount.c_str()) != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
    for (const std::string& name : dir.names()) fs::copy_file(dir.path() / name, mounted.path() / name);
    WorkDir io;
    const Ended ended = waitFor(launch(launchIn(mounted, io)));
    EXPECT_EQ(ended.status, 2);
    EXPECT_EQ(io.read("errors"), "kesp: cannot write kesppek.txt: No space left on device\n");
    EXPECT_EQ(results(mounted), kOld);
    EXPECT_EQ(hiddenFiles(mounted), std::vector<std::string>{});
    EXPECT_EQ(std::system(("umount '" + mounted.path().string() + "'").c_str()), 0);

    // Room for the four new reports but not for the summary's new content (a long
    // summary of earlier runs and this run's line): no report is replaced either.
    dir.write(kSummary, kLongSummary);
    size = 0;
    for (const std::string& name : dir.names()) size += (fs::file_size(dir.path() / name) + 4095) / 4096 * 4096;
    for (const char* name : kReports) size += (fresh.at(name).size() + 4095) / 4096 * 4096;
    size += 64 * 1024;
    const std::string again =
        "mount -t tmpfs -o size=" + std::to_string(size) + " tmpfs '" + mounted.path().string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(again.c_str()), 0);
    for (const std::string& name : dir.names()) fs::copy_file(dir.path() / name, mounted.path() / name);
    const Ended summaryFull = waitFor(launch(launchIn(mounted, io)));
    EXPECT_EQ(summaryFull.status, 2);
    EXPECT_EQ(io.read("errors"), "kesp: cannot write kespsum.txt: No space left on device\n");
    Files expected = kOld;
    expected[kSummary] = kLongSummary;
    EXPECT_EQ(results(mounted), expected);
    EXPECT_EQ(hiddenFiles(mounted), std::vector<std::string>{});
    EXPECT_EQ(std::system(("umount '" + mounted.path().string() + "'").c_str()), 0);
}

// The steps of the write phase of an undisturbed run of the paused build in DIR.
int writePhaseSteps(const WorkDir& dir) {
    WorkDir io;
    Launch how = launchIn(dir, io, KESP_PAUSED_BINARY);
    how.environment = {{"KESP_STEP_LOG", (io.path() / "log").string()}};
    if (waitFor(launch(how)).status != 0) return 0;
    const std::string log = io.read("log");
    return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
}

// The paused build started in DIR and held before its write phase's step `step`.
pid_t launchHeldBefore(const WorkDir& dir, const WorkDir& io, int step) {
    Launch how = launchIn(dir, io, KESP_PAUSED_BINARY);
    how.environment = heldBefore(step, io.path() / "log", io.path() / "never");
    const pid_t pid = launch(how);
    EXPECT_TRUE(waitForSteps(io.path() / "log", step));
    return pid;
}

TEST(Faults, KilledAtEveryStepOfTheWritePhase) {
    const int first = 1982, last = 1984;
    const Files fresh = freshResults(first, last);
    // The steps of an undisturbed run.
    int steps = 0;
    {
        WorkDir dir;
        prepare(dir, first, last);
        steps = writePhaseSteps(dir);
        EXPECT_EQ(results(dir), fresh);
    }
    ASSERT_GE(steps, 18);  // lock, 4 x (create, write, close), 4 renames, append
    for (int signal : {SIGKILL, SIGINT, SIGTERM, SIGHUP}) {
        for (int step = 1; step <= steps; ++step) {
            SCOPED_TRACE("signal " + std::to_string(signal) + " before step " + std::to_string(step));
            WorkDir dir, io;
            prepare(dir, first, last);
            const pid_t pid = launchHeldBefore(dir, io, step);
            kill(pid, signal);
            const Ended ended = waitFor(pid);
            EXPECT_EQ(ended.signal, signal);  // the signal's usual ending
            expectAllOrNothing(dir, fresh);
            if (signal != SIGKILL) {
                EXPECT_EQ(hiddenFiles(dir), std::vector<std::string>{});
            } else {
                // What SIGKILL leaves, the next run in the directory removes.
                WorkDir again;
                EXPECT_EQ(waitFor(launch(launchIn(dir, again))).status, 0);
                EXPECT_EQ(hiddenFiles(dir), std::vector<std::string>{});
                EXPECT_EQ(results(dir).at("kesppek.txt"), fresh.at("kesppek.txt"));
            }
        }
    }
}

// A report that is a link into a directory of a long path: its hidden file, made
// beside the link's target, has a path too long for the handler's short slots,
// and a signal at any step still removes it.
TEST(Faults, ASignalRemovesAHiddenFileOfALongPath) {
    const int first = 1982, last = 1984;
    auto prepareLinked = [&](const WorkDir& dir, const WorkDir& far) {
        prepare(dir, first, last);
        fs::path deep = far.path();
        while (deep.string().size() < 300) deep /= std::string(60, 'd');
        fs::create_directories(deep);
        writeFile(deep / "kesppek.txt", kOld.at("kesppek.txt"));
        fs::remove(dir.path() / "kesppek.txt");
        fs::create_symlink(deep / "kesppek.txt", dir.path() / "kesppek.txt");
        return deep;
    };
    int steps = 0;
    {
        WorkDir dir, far;
        prepareLinked(dir, far);
        steps = writePhaseSteps(dir);
    }
    ASSERT_GE(steps, 18);
    for (int step = 1; step <= steps; ++step) {
        SCOPED_TRACE("SIGTERM before step " + std::to_string(step));
        WorkDir dir, far, io;
        const fs::path deep = prepareLinked(dir, far);
        const pid_t pid = launchHeldBefore(dir, io, step);
        kill(pid, SIGTERM);
        EXPECT_EQ(waitFor(pid).signal, SIGTERM);
        EXPECT_EQ(hiddenFiles(dir), std::vector<std::string>{});
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(deep)) left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"kesppek.txt"});
    }
}

TEST(Faults, RunsAtOnceInOneDirectoryEachWriteAWholeSet) {
    const std::pair<int, int> periods[] = {{1982, 1983}, {1982, 1984}, {1983, 1985}, {1984, 1986}, {1985, 1987}};
    std::vector<Files> fresh;
    for (const auto& [first, last] : periods) fresh.push_back(freshResults(first, last));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        WorkDir dir;
        prepare(dir);
        std::vector<std::unique_ptr<WorkDir>> io;
        std::vector<pid_t> pids;
        for (const auto& [first, last] : periods) {
            io.push_back(std::make_unique<WorkDir>());
            io.back()->write("answers.txt",
                             "Indian.txt\n" + std::to_string(first) + "\n" + std::to_string(last) + "\ny\ny\n\n");
            Launch how = launchIn(dir, *io.back(), KESP_PAUSED_BINARY);
            how.input = io.back()->path() / "answers.txt";
            how.environment = {{"KESP_STEP_DELAY", "2"}};
            pids.push_back(launch(how));
        }
        for (pid_t pid : pids) EXPECT_EQ(waitFor(pid).status, 0);
        const Files now = results(dir);
        // One line per run, whatever their order; the reports all of one run.
        const std::string lines = now.at(kSummary).substr(kOld.at(kSummary).size());
        std::vector<std::string> got, want;
        for (std::size_t i = 0; i < fresh.size(); ++i)
            want.push_back(fresh[i].at(kSummary).substr(kOld.at(kSummary).size()));
        for (std::size_t at = 0; at < lines.size();) {
            const std::size_t end = lines.find('\n', at);
            got.push_back(lines.substr(at, end - at + 1));
            at = end + 1;
        }
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        int owners = 0;
        for (const Files& f : fresh) {
            bool all = true;
            for (const char* name : kReports) all = all && now.at(name) == f.at(name);
            owners += all ? 1 : 0;
        }
        EXPECT_EQ(owners, 1) << "the reports are not all of one run";
        EXPECT_EQ(hiddenFiles(dir), std::vector<std::string>{});
    }
}

TEST(Faults, ARunThatWaitsForTheLockSaysSo) {
    WorkDir dir, first, second;
    prepare(dir, 1982, 1983);
    Launch holder = launchIn(dir, first, KESP_PAUSED_BINARY);
    holder.environment = heldBefore(1, first.path() / "log", first.path() / "resume");
    const pid_t holding = launch(holder);
    ASSERT_TRUE(waitForSteps(first.path() / "log", 1));
    const pid_t waiting = launch(launchIn(dir, second));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(second.read("errors"),
              "kesp: waiting for another run in this directory to finish writing its result files\n");
    int raw = 0;
    EXPECT_EQ(waitpid(waiting, &raw, WNOHANG), 0) << "the second run did not wait";
    first.write("resume", "");
    EXPECT_EQ(waitFor(holding).status, 0);
    EXPECT_EQ(waitFor(waiting).status, 0);
    const std::string summary = dir.read(kSummary);
    EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), 3);
}

TEST(Faults, TheConsoleClosedOrFull) {
    const Files fresh = freshResults(1982, 1983);
    {
        // A closed standard output: the dialogue goes nowhere, never into a result file.
        WorkDir dir, io;
        prepare(dir, 1982, 1983);
        Launch how = launchIn(dir, io);
        how.output.clear();
        const Ended ended = waitFor(launch(how));
        EXPECT_EQ(ended.status, 0);
        EXPECT_EQ(io.read("errors"), "");
        EXPECT_EQ(results(dir), fresh);
    }
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // The console on a full device: a failure, reported, and the files untouched.
    WorkDir dir, io;
    prepare(dir, 1982, 1983);
    Launch how = launchIn(dir, io);
    how.output = "/dev/full";
    const Ended ended = waitFor(launch(how));
    EXPECT_EQ(ended.status, 2);
    EXPECT_EQ(io.read("errors"), "kesp: cannot write the console: No space left on device\n");
    EXPECT_EQ(results(dir), kOld);
    EXPECT_EQ(hiddenFiles(dir), std::vector<std::string>{});  // the peak file begun is removed
}

TEST(Faults, EndlessUnreadableOrHugeInput) {
    {
        // An endless line in place of the daily-values file, then of station.txt:
        // the program reads on in little memory.
        for (const char* endless : {"Indian.txt", "station.txt"}) {
            SCOPED_TRACE(endless);
            WorkDir dir, io;
            prepare(dir, 1982, 1983);
            fs::remove(dir.path() / endless);
            fs::create_symlink("/dev/zero", dir.path() / endless);
            const pid_t pid = launch(launchIn(dir, io));
            std::this_thread::sleep_for(std::chrono::seconds(2));
            int raw = 0;
            EXPECT_EQ(waitpid(pid, &raw, WNOHANG), 0) << "it stopped: " << io.read("errors");
            kill(pid, SIGKILL);
            const Ended ended = waitFor(pid);
            EXPECT_LT(ended.maxRssKb, 150 * 1024);
            EXPECT_EQ(results(dir), kOld);
        }
    }
    {
        // A file the system cannot read.
        WorkDir dir, io;
        prepare(dir, 1982, 1983);
        fs::create_symlink("/proc/self/mem", dir.path() / "mem.txt");
        dir.write("answers.txt", "mem.txt\n");
        const Ended ended = waitFor(launch(launchIn(dir, io)));
        EXPECT_EQ(ended.status, 2);
        EXPECT_EQ(io.read("errors"), "kesp: mem.txt, line 1: the file cannot be read: Input/output error\n");
    }
    {
        // A huge answer where a number is asked: refused, and not echoed; a huge
        // answer read as a whole line: its start is used, the rest skipped.
        WorkDir dir, io;
        prepare(dir, 1982, 1983);
        const std::string huge(8 << 20, '1');
        dir.write("answers.txt", "Indian.txt\n" + huge + "\n");
        Ended ended = waitFor(launch(launchIn(dir, io)));
        EXPECT_EQ(ended.status, 2);
        EXPECT_EQ(io.read("errors"), "kesp: the console, line 2: a line longer than 65536 characters\n");
        dir.write("answers.txt", "Indian.txt" + std::string(8 << 20, ' ') + "\n1982\n1983\ny\ny\n" + huge + "\n");
        ended = waitFor(launch(launchIn(dir, io)));
        EXPECT_EQ(ended.status, 0);
        EXPECT_EQ(io.read("errors"), "");
    }
}

}  // namespace
}  // namespace kesp::e2e
