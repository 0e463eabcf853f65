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

#include <stdlib.h>
#include <sys/wait.h>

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
    std::string command = "cd '" + dir.path().string() + "' && '" KESP_BINARY "' < '" + (io.path() / "answers").string() +
                          "' > '" + (io.path() / "console").string() + "' 2> '" + (io.path() / "errors").string() + "'";
    int raw = std::system(command.c_str());
    RunResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.console = io.read("console");
    result.errors = io.read("errors");
    return result;
}

// The folder of shared data beside the project, or empty when it is absent.
inline fs::path sharedDir(const char* sub) {
    fs::path dir = fs::path(KESP_SHARED_DIR) / sub;
    return fs::is_directory(dir) ? dir : fs::path();
}

using test::crlf;

}  // namespace kesp::e2e
