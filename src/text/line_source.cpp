#include "text/line_source.h"

#include <algorithm>
#include <ios>
#include <system_error>

#include "text/input_error.h"

namespace kesp {

LineSource::LineSource(std::istream& in, std::string name) : LineSource(Mode::Stream, std::move(name)) { in_ = &in; }

LineSource::LineSource(std::string_view text, std::string name, std::int64_t lineNumber)
    : LineSource(Mode::SingleLine, std::move(name)) {
    resetText(text, lineNumber);
}

LineSource LineSource::ofFile(std::istream& file, std::string name) {
    LineSource source(Mode::File, std::move(name));
    source.in_ = &file;
    return source;
}

void LineSource::resetText(std::string_view text, std::int64_t lineNumber) {
    text_ = text;
    textTaken_ = false;
    lineNumber_ = lineNumber - 1;
}

void LineSource::readFailed(const std::exception& e) const {
    // The system's reason where the stream gives it, as a file buffer does.
    const auto* failure = dynamic_cast<const std::ios_base::failure*>(&e);
    const bool fromSystem = failure != nullptr && (failure->code().category() == std::system_category() ||
                                                   failure->code().category() == std::generic_category());
    const std::string reason = fromSystem ? failure->code().message() : std::string(e.what());
    throw InputError(InputError::Kind::CannotRead, name_, lineNumber_ + 1, reason);
}

// Where in `block` a read that follows `kept` characters begins: the first place
// after them, and at least 64 bytes in, on a 64-byte line that is not among the
// first 64 bytes of a page. The system copies a read from whole pages of the file,
// and on some processors that copy runs several times slower when it writes a
// little way past where each page begins (the copy's stores then appear to hit the
// loads just made). Never at the block's start, whatever its address, so that
// every read takes the same course.
std::size_t LineSource::readPosition(const char* block, std::size_t kept) {
    constexpr std::uintptr_t kLine = 64;
    constexpr std::uintptr_t kPage = 4096;
    const auto base = reinterpret_cast<std::uintptr_t>(block);
    std::uintptr_t at = (base + std::max<std::uintptr_t>(kept, kLine) + kLine - 1) / kLine * kLine;
    if (at % kPage < kLine) at += kLine;
    return static_cast<std::size_t>(at - base);
}

// Moves the rest of the block to its front, up to where the next read begins,
// and reads the next part of the file there; false when the file has nothing more.
bool LineSource::refill() {
    if (fileEnded_) return false;
    if (!block_) block_ = takeSpareBlock();
    const std::size_t kept = filled_ - offset_;
    const std::size_t readAt = readPosition(block_.get(), kept);
    static_assert(kBlock + 3 * 64 < SPARE_BLOCK_SIZE);
    const std::size_t start = readAt - kept;
    if (kept > 0 && offset_ != start) std::memmove(block_.get() + start, block_.get() + offset_, kept);
    offset_ = start;
    filled_ = readAt;
    // Read 64 KiB at a time: a read costs more than the pages of the block it fills.
    constexpr std::size_t kPart = 1 << 16;
    std::streamsize got = 0;
    try {
        got = in_->rdbuf()->sgetn(block_.get() + readAt,
                                  static_cast<std::streamsize>(std::min(kPart, SPARE_BLOCK_SIZE - readAt)));
    } catch (const std::exception& e) {
        readFailed(e);
    }
    if (got <= 0) {
        fileEnded_ = true;
        return false;
    }
    if (watcher_ != nullptr) watcher_->take(std::string_view(block_.get() + readAt, static_cast<std::size_t>(got)));
    filled_ += static_cast<std::size_t>(got);
    return true;
}

void LineSource::readRest() {
    if (mode_ != Mode::File) return;
    do {
        offset_ = filled_;
        cut_ = false;
    } while (refill());
}

void LineSource::keepInBuffer(std::size_t total, char last, std::size_t keep) {
    // The line's CR LF end loses its CR, whether kept or not.
    const std::size_t length = last == '\r' ? total - 1 : total;
    cut_ = length > keep;
    buffer_.resize(std::min({buffer_.size(), length, keep}));
}

bool LineSource::takeFileLine(std::string_view& line, std::size_t keep) {
    // Lines of up to a block are taken from the block, which is refilled as needed.
    for (;;) {
        const std::size_t held = filled_ - offset_;
        const char* start = held > 0 ? block_.get() + offset_ : nullptr;
        const char* newline = held > 0 ? static_cast<const char*>(std::memchr(start, '\n', held)) : nullptr;
        if (newline == nullptr && held >= kBlock) break;
        if (newline == nullptr && refill()) continue;
        if (newline == nullptr && held == 0) return false;
        // A whole line, or the last line of the file without its line end.
        start = block_.get() + offset_;
        const std::size_t length = newline != nullptr ? static_cast<std::size_t>(newline - start) : held;
        offset_ += newline != nullptr ? length + 1 : length;
        line = withoutCarriageReturn(std::string_view(start, length));
        cut_ = line.size() > keep;
        if (cut_) line = line.substr(0, keep);
        return true;
    }
    // A line longer than a block: its first `keep` characters are kept, the rest
    // is read and dropped up to its end.
    std::size_t total = filled_ - offset_;
    buffer_.assign(block_.get() + offset_, std::min(keep, total));
    char last = block_[filled_ - 1];
    offset_ = filled_;
    while (refill()) {
        const char* block = block_.get() + offset_;
        const std::size_t held = filled_ - offset_;
        const char* newline = static_cast<const char*>(std::memchr(block, '\n', held));
        const std::size_t part = newline != nullptr ? static_cast<std::size_t>(newline - block) : held;
        if (buffer_.size() < keep) buffer_.append(block, std::min(part, keep - buffer_.size()));
        if (part > 0) last = block[part - 1];
        total += part;
        offset_ = newline != nullptr ? offset_ + part + 1 : filled_;
        if (newline != nullptr) break;
    }
    keepInBuffer(total, last, keep);
    line = buffer_;
    return true;
}

bool LineSource::takeStreamLine(std::size_t keep) {
    // The messages written so far are shown before an answer is awaited.
    if (in_->tie() != nullptr) in_->tie()->flush();
    std::streambuf* in = in_->rdbuf();
    buffer_.clear();
    std::size_t total = 0;  // characters of the line, its CR included
    char last = 0;          // the last of them
    bool any = false;       // a line end or a character was read
    try {
        for (;;) {
            const auto c = in->sbumpc();
            if (std::char_traits<char>::eq_int_type(c, std::char_traits<char>::eof())) {
                if (!any) return false;
                break;
            }
            any = true;
            if (c == '\n') break;
            last = static_cast<char>(c);
            if (buffer_.size() <= keep) buffer_ += last;  // one more, to see a CR that ends the line
            ++total;
        }
    } catch (const std::exception& e) {
        readFailed(e);
    }
    keepInBuffer(total, last, keep);
    return true;
}

bool LineSource::takeLine(std::string_view& line, std::size_t keep) {
    switch (mode_) {
        case Mode::SingleLine:
            if (textTaken_) return false;
            textTaken_ = true;
            line = text_;
            cut_ = line.size() > keep;
            if (cut_) line = line.substr(0, keep);
            break;
        case Mode::File:
            if (!takeFileLine(line, keep)) return false;
            break;
        case Mode::Stream:
            if (!takeStreamLine(keep)) return false;
            line = buffer_;
            break;
    }
    ++lineNumber_;
    return true;
}

}  // namespace kesp
