#include "driver/result_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace kesp {

const char* const ResultFiles::kNames[kCount] = {"kespsum.txt", "kesppek.txt", "kespmon.txt", "kespqrt.txt",
                                                 "kespWY.txt"};

OutputError::OutputError(const std::string& file, const std::string& reason)
    : std::runtime_error("cannot write " + file + ": " + reason) {}

namespace {

std::string systemReason() { return errno != 0 ? std::strerror(errno) : "unknown error"; }

bool lastByteIsLineEnd(const char* name) {
    std::FILE* f = std::fopen(name, "rb");
    if (f == nullptr) return true;
    bool result = true;
    if (std::fseek(f, -1, SEEK_END) == 0) result = std::fgetc(f) == '\n';
    std::fclose(f);
    return result;
}

}  // namespace

ResultFiles::~ResultFiles() {
    for (std::FILE*& f : handles_)
        if (f != nullptr) std::fclose(f);
}

void ResultFiles::open() {
    for (int i = 0; i < kCount; ++i) {
        std::error_code ec;
        if (std::filesystem::is_directory(kNames[i], ec)) throw OutputError(kNames[i], "it is a directory");
        errno = 0;
        handles_[i] = std::fopen(kNames[i], "ab");  // creates a missing file, keeps an existing one
        if (handles_[i] == nullptr) throw OutputError(kNames[i], systemReason());
    }
    // The summary line of this run goes after the last line of earlier runs; a
    // last line without its line end is ended first.
    summaryEndsInLineEnd_ = lastByteIsLineEnd(kNames[kSummary]);
}

void ResultFiles::close() {
    for (int i = 0; i < kCount; ++i) {
        std::FILE* f = handles_[i];
        handles_[i] = nullptr;
        std::string_view text = content_[i].view();
        std::string ended;  // the text after a line end, when the summary file lacks one
        bool replace = i != kSummary && reportsWritten_;
        errno = 0;
        if (replace) {
            f = std::freopen(kNames[i], "wb", f);
            if (f == nullptr) throw OutputError(kNames[i], systemReason());
        } else if (i == kSummary && !text.empty()) {
            std::fseek(f, 0, SEEK_END);
            if (!summaryEndsInLineEnd_ && std::ftell(f) > 0) {
                ended = "\r\n" + std::string(text);
                text = ended;
            }
        } else {
            text = {};
        }
        bool ok = text.empty() || std::fwrite(text.data(), 1, text.size(), f) == text.size();
        int reason = errno;
        ok = (std::fclose(f) == 0) && ok;
        if (!ok) {
            if (errno == 0) errno = reason;
            throw OutputError(kNames[i], systemReason());
        }
    }
}

}  // namespace kesp
