// The steps of a write phase made visible, for the fault tests: every step is
// logged, and the run can be held at one of them or slowed down. Set in the
// environment:
//   KESP_STEP_LOG   a file to which "N STEP FILE" is appended before step N;
//   KESP_PAUSE_AT   the step N before which the run waits...
//   KESP_RESUME     ...until this file exists;
//   KESP_STEP_DELAY a pause in milliseconds before every step.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "system/file_hooks.h"

namespace kesp::test {

inline long number(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::strtol(value, nullptr, 10) : 0;
}

class PausingHooks : public FileHooks {
public:
    int beforeStep(std::string_view step, std::string_view file) override {
        ++count_;
        if (const char* log = std::getenv("KESP_STEP_LOG")) {
            const std::string line = std::to_string(count_) + " " + std::string(step) + " " + std::string(file) + "\n";
            const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT, 0644);
            if (fd >= 0) {
                (void)::write(fd, line.data(), line.size());
                ::close(fd);
            }
        }
        if (const long delay = number("KESP_STEP_DELAY"); delay > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        const char* resume = std::getenv("KESP_RESUME");
        if (count_ == number("KESP_PAUSE_AT") && resume != nullptr)
            while (!std::filesystem::exists(resume)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return 0;
    }

private:
    long count_ = 0;
};

}  // namespace kesp::test
