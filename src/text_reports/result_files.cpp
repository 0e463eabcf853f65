#include "text_reports/result_files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace kesp {

void GatheredText::newBlock() {
    if (sink_ != nullptr && !blocks_.empty()) {
        // Handed on and used again; after a failure the text is only dropped.
        for (std::string_view part : parts())
            if (sinkError_ == 0) sinkError_ = sink_->take(part);
        blocks_.resize(1);
    } else {
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
    }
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

ResultFiles::ResultFiles(std::string dir, FileHooks& hooks)
    : dir_(dir.empty() || dir.ends_with('/') ? std::move(dir) : dir + '/'), hooks_(hooks) {
    pending_.reserve(kCount);
}

ResultFiles::~ResultFiles() {
    discardPending();
    if (summary_ >= 0) (void)sys::closeFile(summary_);
}

void ResultFiles::discardPending() {
    for (Replacement& r : pending_) sys::removeHiddenFile(r.hidden);
    pending_.clear();
}

ResultFiles::Replacement* ResultFiles::openReplacement(int file) {
    for (Replacement& r : pending_)
        if (r.file == file && r.hidden.fd >= 0) return &r;
    return nullptr;
}

int ResultFiles::writePart(int file, int fd, std::string_view part) {
    const int error = hooks_.beforeStep("write", RESULT_FILE_NAMES[file]);
    return error != 0 ? error : sys::writeAll(fd, part);
}

int ResultFiles::ToTemporary::take(std::string_view part) {
    const Replacement* r = files_.openReplacement(file_);
    return r != nullptr ? files_.writePart(file_, r->hidden.fd, part) : EBADF;  // none open: cannot happen
}

void ResultFiles::fail(int file, int error) { throw OutputError(RESULT_FILE_NAMES[file], sys::reasonOf(error)); }

void ResultFiles::step(int file, const char* what) {
    if (const int error = hooks_.beforeStep(what, RESULT_FILE_NAMES[file]); error != 0) fail(file, error);
}

void ResultFiles::open() {
    for (int i = 0; i < kCount; ++i) {
        if (sys::isDirectory(path(i))) throw OutputError(RESULT_FILE_NAMES[i], "it is a directory");
        // Creates a missing file, keeps an existing one.
        int fd = -1;
        if (const int error = sys::openForAppend(path(i), fd); error != 0) fail(i, error);
        (void)sys::closeFile(fd);
    }
}

void ResultFiles::lock(int summary) {
    const auto start = std::chrono::steady_clock::now();
    while (sys::lockFile(summary, false) == EWOULDBLOCK) {
        if (std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (notice_ != nullptr)
            *notice_ << program_ << ": waiting for another run in this directory to finish writing its result files"
                     << std::endl;
        (void)sys::lockFile(summary, true);
        break;
    }
    step(kSummary, "lock");
}

void ResultFiles::removeStaleTemporaries() {
    // Under the lock every hidden file of a write phase is one that a killed run left.
    for (const std::string& entry : sys::entriesOf(dir_.empty() ? "." : dir_)) {
        for (int i = kPeaks; i < kCount; ++i) {
            if (!sys::isHiddenFileOf(entry, RESULT_FILE_NAMES[i])) continue;
            step(i, "remove");
            (void)sys::removeFile(dir_ + entry);
        }
    }
}

ResultFiles::Replacement* ResultFiles::openTemporary(int file) {
    const sys::Destination destination = sys::destinationOf(path(file));
    if (!destination.replaceable) return nullptr;
    Replacement r;
    r.file = file;
    r.destination = destination.path;
    step(file, "create");
    if (const int error = sys::createHiddenFile(destination.path, destination.mode, r.hidden); error != 0)
        fail(file, error);
    pending_.push_back(r);
    return &pending_.back();
}

void ResultFiles::prepare(int file) {
    Replacement* r = openReplacement(file);
    if (r == nullptr) r = openTemporary(file);
    GatheredText& text = content_[file].text;
    if (r == nullptr) {
        step(file, "write");
        int fd = -1;
        if (const int error = sys::openForTruncate(path(file), fd); error != 0) fail(file, error);
        for (std::string_view part : text.parts()) {
            if (const int error = sys::writeAll(fd, part); error != 0) {
                (void)sys::closeFile(fd);
                fail(file, error);
            }
        }
        if (const int error = sys::closeFile(fd); error != 0) fail(file, error);
        return;
    }
    if (const int error = text.sinkError(); error != 0) fail(file, error);
    for (std::string_view part : text.parts())
        if (const int error = writePart(file, r->hidden.fd, part); error != 0) fail(file, error);
    step(file, "close");
    if (const int error = sys::closeHiddenFile(r->hidden); error != 0) fail(file, error);
}

void ResultFiles::appendSummary(int summary) {
    std::string text;
    for (std::string_view part : content_[kSummary].text.parts()) text.append(part);
    if (text.empty()) return;
    // The line of earlier runs that lacks its line end is ended first.
    std::int64_t before = -1;
    (void)sys::fileSize(summary, before);
    if (before > 0) {
        char last = '\n';
        if (sys::byteAt(path(kSummary), before - 1, last) != 0) last = '\n';
        if (last != '\n') text.insert(0, "\r\n");
    }
    int error = hooks_.beforeStep("append", RESULT_FILE_NAMES[kSummary]);
    if (error == 0) error = sys::writeAll(summary, text);
    if (error != 0) {
        // Only whole lines: what part of the line reached the file is cut off again.
        if (before >= 0 && hooks_.beforeStep("truncate", RESULT_FILE_NAMES[kSummary]) == 0)
            (void)sys::truncateFile(summary, before);
        fail(kSummary, error);
    }
}

void ResultFiles::beginWritePhase() {
    if (summary_ >= 0) return;
    int summary = -1;
    if (const int error = sys::openForAppend(path(kSummary), summary); error != 0) fail(kSummary, error);
    summary_ = summary;
    lock(summary_);
    removeStaleTemporaries();
}

void ResultFiles::streamPeaks() {
    beginWritePhase();
    if (openTemporary(kPeaks) != nullptr) content_[kPeaks].text.handOnTo(peaksToTemporary_);
}

void ResultFiles::close() {
    try {
        beginWritePhase();
        if (reportsWritten_) {
            // Every report is written whole before any is renamed.
            for (int i = kPeaks; i < kCount; ++i) prepare(i);
            for (Replacement& r : pending_) {
                const int file = r.file;
                int error = hooks_.beforeStep("rename", RESULT_FILE_NAMES[file]);
                if (error == 0) error = sys::renameHiddenFile(r.hidden, r.destination);
                if (error != 0) fail(file, error);
            }
            pending_.clear();
        }
        discardPending();  // a report begun but not finished is not kept
        appendSummary(summary_);
    } catch (...) {
        discardPending();
        if (summary_ >= 0) (void)sys::closeFile(summary_);
        summary_ = -1;
        throw;
    }
    (void)sys::closeFile(summary_);  // and with it the lock
    summary_ = -1;
}

}  // namespace kesp
