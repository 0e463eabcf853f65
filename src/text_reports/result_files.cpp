#include "text_reports/result_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kesp {

void GatheredText::newBlock() {
    if (sink_ != nullptr && !blocks_.empty()) {
        // Handed on and used again; after a failure the text is only dropped.
        for (std::string_view part : parts())
            if (sinkError_ == 0) sinkError_ = sink_->take(part);
        blocks_.resize(1);
    } else {
        blocks_.push_back(takeSpareBlock());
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

ResultFiles::ResultFiles(std::string dir, FileHooks& hooks) : set_(std::move(dir), hooks) {}

void ResultFiles::open() {
    for (int i = 0; i < kCount; ++i) {
        // Creates a missing file, keeps an existing one; a directory cannot be opened
        // for writing.
        int fd = -1;
        if (const int error = sys::openForAppend(path(i), fd); error != 0)
            throw OutputError(RESULT_FILE_NAMES[i], error == EISDIR ? "it is a directory" : sys::reasonOf(error));
        (void)sys::closeFile(fd);
    }
}

void ResultFiles::beginWritePhase() {
    if (locked_) return;
    set_.lock([&] {
        if (notice_ != nullptr)
            *notice_ << program_ << ": waiting for another run in this directory to finish writing its result files"
                     << std::endl;
    });
    locked_ = true;
    // Under the lock, the hidden files of runs that no longer run are removed.
    set_.sweep(RESULT_FILE_NAMES);
}

void ResultFiles::streamPeaks() {
    beginWritePhase();
    added_[kPeaks] = set_.add(RESULT_FILE_NAMES[kPeaks], RESULT_FILE_NAMES[kPeaks]);
    if (set_.destination(RESULT_FILE_NAMES[kPeaks]).replaceable) content_[kPeaks].text.handOnTo(peaksToHiddenFile_);
}

void ResultFiles::prepare(int file) {
    if (added_[file] == kNone) added_[file] = set_.add(RESULT_FILE_NAMES[file], RESULT_FILE_NAMES[file]);
    const GatheredText& text = content_[file].text;
    if (const int error = text.sinkError(); error != 0) set_.fail(added_[file], error);
    for (std::string_view part : text.parts()) set_.put(added_[file], part);
    set_.finish(added_[file]);
}

void ResultFiles::prepareSummary() {
    std::string line;
    for (std::string_view part : content_[kSummary].text.parts()) line.append(part);
    if (line.empty()) return;
    const char* name = RESULT_FILE_NAMES[kSummary];
    const sys::Destination destination = set_.destination(name);
    if (!destination.replaceable) {
        // A device or a pipe: the line goes to it as it is.
        set_.step("append", name);
        int fd = -1;
        int error = sys::openForAppend(path(kSummary), fd);
        if (error == 0) error = sys::writeAll(fd, line);
        if (fd >= 0) (void)sys::closeFile(fd);
        if (error != 0) throw OutputError(name, sys::reasonOf(error));
        return;
    }
    std::string old;
    if (const int error = sys::readWhole(destination.path, old); error != 0 && error != ENOENT)
        throw OutputError(name, sys::reasonOf(error));
    // The line of earlier runs that lacks its line end is ended first.
    if (!old.empty() && old.back() != '\n') old += "\r\n";
    added_[kSummary] = set_.add(name, name);
    set_.put(added_[kSummary], old);
    set_.put(added_[kSummary], line);
    set_.finish(added_[kSummary]);
}

void ResultFiles::close() {
    beginWritePhase();
    if (!reportsWritten_) return;  // a report begun but not finished is not kept
    // Every file is written whole before any is renamed; the summary is renamed last.
    for (int i = kPeaks; i < kCount; ++i) prepare(i);
    prepareSummary();
    set_.commit();
}

}  // namespace kesp
