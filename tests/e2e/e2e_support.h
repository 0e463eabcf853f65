// Running the real kesp binary in a fresh working directory.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crlf.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kesp::e2e {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// A fresh temporary directory, removed with everything in it at the end of the test.
class WorkDir {
public:
    WorkDir() {
        std::string pattern = (fs::temp_directory_path() / "kesp-e2e-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory");
        path_ = pattern;
    }
    ~WorkDir() {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;

    const fs::path& path() const { return path_; }
    void write(const std::string& name, const std::string& content) const { writeFile(path_ / name, content); }
    std::string read(const std::string& name) const { return readFile(path_ / name); }
    bool has(const std::string& name) const { return fs::exists(path_ / name); }
    std::vector<std::string> names() const {
        std::vector<std::string> list;
        for (const auto& entry : fs::directory_iterator(path_)) list.push_back(entry.path().filename().string());
        std::sort(list.begin(), list.end());
        return list;
    }

private:
    fs::path path_;
};

struct RunResult {
    int status = -1;
    std::string console;
    std::string errors;
};

// Runs kesp in `dir` with `answers` on its standard input.
inline RunResult runKesp(const WorkDir& dir, const std::string& answers) {
    WorkDir io;
    io.write("answers", answers);
    std::string command = "cd '" + dir.path().string() + "' && '" KESP_BINARY "' < '" +
                          (io.path() / "answers").string() + "' > '" + (io.path() / "console").string() + "' 2> '" +
                          (io.path() / "errors").string() + "'";
    int raw = std::system(command.c_str());
    RunResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.console = io.read("console");
    result.errors = io.read("errors");
    return result;
}

// A program started in a directory with its standard streams on files, for tests
// that need more than runKesp: a closed or full output, a limit, a signal.
struct Launch {
    std::string binary = KESP_BINARY;
    fs::path dir;
    fs::path input;   // standard input
    fs::path output;  // standard output; empty: closed
    fs::path errors;  // standard error
    std::vector<std::pair<std::string, std::string>> environment;
    long fileSizeLimit = -1;  // bytes, or no limit
};

inline pid_t launch(const Launch& how) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // The child: only calls that are safe after fork, then exec.
    auto redirect = [](const fs::path& path, int fd, int flags) {
        const int opened = ::open(path.c_str(), flags, 0644);
        if (opened < 0) _exit(126);
        if (opened != fd) {
            dup2(opened, fd);
            ::close(opened);
        }
    };
    if (chdir(how.dir.c_str()) != 0) _exit(126);
    redirect(how.input, 0, O_RDONLY);
    if (how.output.empty()) {
        ::close(1);
    } else {
        redirect(how.output, 1, O_WRONLY | O_CREAT | O_TRUNC);
    }
    redirect(how.errors, 2, O_WRONLY | O_CREAT | O_TRUNC);
    for (const auto& [name, value] : how.environment) setenv(name.c_str(), value.c_str(), 1);
    if (how.fileSizeLimit >= 0) {
        struct rlimit limit = {static_cast<rlim_t>(how.fileSizeLimit), static_cast<rlim_t>(how.fileSizeLimit)};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    execl(how.binary.c_str(), how.binary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

struct Ended {
    int status = -1;  // the exit status, or -1 when a signal ended it
    int signal = 0;   // the signal that ended it
    long maxRssKb = 0;
};

inline Ended waitFor(pid_t pid) {
    int raw = 0;
    struct rusage usage {};
    while (wait4(pid, &raw, 0, &usage) < 0 && errno == EINTR) {
    }
    Ended ended;
    if (WIFEXITED(raw)) ended.status = WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) ended.signal = WTERMSIG(raw);
    ended.maxRssKb = usage.ru_maxrss;
    return ended;
}

// Waits until the step log of a paused program (tests/e2e/pausing_hooks.h) has
// `steps` lines; false after 10 s.
inline bool waitForSteps(const fs::path& log, int steps) {
    for (int i = 0; i < 2000; ++i) {
        const std::string text = readFile(log);
        if (std::count(text.begin(), text.end(), '\n') >= steps) return true;
        usleep(5000);
    }
    return false;
}

// The environment that holds a paused program (tests/e2e/pausing_hooks.h) before
// its step `step`, its steps logged to `log`, until the file `resume` exists.
inline std::vector<std::pair<std::string, std::string>> heldBefore(int step, const fs::path& log,
                                                                   const fs::path& resume) {
    return {{"KESP_STEP_LOG", log.string()}, {"KESP_PAUSE_AT", std::to_string(step)}, {"KESP_RESUME", resume.string()}};
}

// Every file of `from` copied into `to`.
inline void copyFiles(const fs::path& from, const fs::path& to) {
    for (const auto& entry : fs::directory_iterator(from)) fs::copy(entry.path(), to / entry.path().filename());
}

// The folder of shared data beside the project, or empty when it is absent.
inline fs::path sharedDir(const char* sub) {
    fs::path dir = fs::path(KESP_SHARED_DIR) / sub;
    return fs::is_directory(dir) ? dir : fs::path();
}

using test::crlf;

}  // namespace kesp::e2e
