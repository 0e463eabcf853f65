#include "driver/result_files.h"

#include <algorithm>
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

void GatheredText::newBlock() {
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
    char* block = blocks_.back().get();
    setp(block, block + kBlock);
}

GatheredText::int_type GatheredText::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    newBlock();
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize GatheredText::xsputn(const char* s, std::streamsize n) {
    std::streamsize done = 0;
    while (done < n) {
        if (pptr() == epptr()) newBlock();
        const std::streamsize room = epptr() - pptr();
        const std::streamsize part = std::min(room, n - done);
        std::memcpy(pptr(), s + done, static_cast<std::size_t>(part));
        pbump(static_cast<int>(part));
        done += part;
    }
    return n;
}

std::vector<std::string_view> GatheredText::parts() const {
    std::vector<std::string_view> result;
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
        const char* block = blocks_[b].get();
        const std::size_t length = b + 1 < blocks_.size() ? kBlock : static_cast<std::size_t>(pptr() - block);
        if (length > 0) result.emplace_back(block, length);
    }
    return result;
}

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
        const GatheredText& text = content_[i].text;
        std::vector<std::string_view> parts;
        bool replace = i != kSummary && reportsWritten_;
        errno = 0;
        if (replace) {
            f = std::freopen(kNames[i], "wb", f);
            if (f == nullptr) throw OutputError(kNames[i], systemReason());
            parts = text.parts();
        } else if (i == kSummary && !text.empty()) {
            std::fseek(f, 0, SEEK_END);
            // The line of earlier runs that lacks its line end is ended first.
            if (!summaryEndsInLineEnd_ && std::ftell(f) > 0) parts.push_back("\r\n");
            for (std::string_view part : text.parts()) parts.push_back(part);
        }
        bool ok = true;
        for (std::string_view part : parts) ok = ok && std::fwrite(part.data(), 1, part.size(), f) == part.size();
        int reason = errno;
        ok = (std::fclose(f) == 0) && ok;
        if (!ok) {
            if (errno == 0) errno = reason;
            throw OutputError(kNames[i], systemReason());
        }
    }
}

}  // namespace kesp
