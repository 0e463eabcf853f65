// Sources of input lines: the console (a stream read as typed), a file read in
// large blocks, or one line held in memory. Lines may end in CR LF or a bare LF.
// A line is kept only as far as the read can use it: the rest of a longer line is
// skipped without being kept, so memory stays bounded on any input.
#pragma once

#include <cstdint>
#include <cstring>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

#include "text/spare_block.h"

namespace kesp {

// The line without the CR of a CR LF line end.
inline std::string_view withoutCarriageReturn(std::string_view line) {
    return !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
}

// Takes the text of a file as a source reads it: every character once, in order,
// in pieces of any length.
class TextWatcher {
public:
    virtual void take(std::string_view text) = 0;

protected:
    ~TextWatcher() = default;
};

class LineSource {
public:
    // The most characters of a line that any read keeps.
    static constexpr std::size_t LONGEST_LINE = 65536;

    LineSource(std::istream& in, std::string name);
    // A source whose only line is `text`, reported as line `lineNumber` of `name`.
    LineSource(std::string_view text, std::string name, std::int64_t lineNumber);
    // A source of the lines of a file, read in large blocks (not for the console,
    // where a line must be taken as soon as it is typed).
    static LineSource ofFile(std::istream& file, std::string name);

    // Makes a source of one line held in memory hold `text` as line `lineNumber`.
    void resetText(std::string_view text, std::int64_t lineNumber);

    // Takes the next line without its line end, at most `keep` characters of it;
    // false when none is left. A read error of the file is an InputError.
    bool nextLine(std::string_view& line, std::size_t keep = LONGEST_LINE) {
        // A whole line of a file already in the block, the usual case, taken here.
        if (mode_ == Mode::File && offset_ < filled_) {
            const char* start = block_.get() + offset_;
            const void* newline = std::memchr(start, '\n', filled_ - offset_);
            if (newline != nullptr) {
                const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(newline) - start);
                offset_ += length + 1;
                line = withoutCarriageReturn(std::string_view(start, length));
                cut_ = line.size() > keep;
                if (cut_) line = line.substr(0, keep);
                ++lineNumber_;
                return true;
            }
        }
        return takeLine(line, keep);
    }

    // Whether the last line taken was longer than what was kept of it.
    bool lastLineCut() const { return cut_; }

    // For a reader that takes many short lines at once: what a file's block holds
    // from the start of the next line (empty for other sources), and the taking of
    // `characters` of it, which are `lines` whole lines each ended by a line feed.
    std::string_view heldText() const {
        return mode_ == Mode::File && offset_ < filled_ ? std::string_view(block_.get() + offset_, filled_ - offset_)
                                                        : std::string_view();
    }
    void takeHeldLines(std::size_t characters, std::int64_t lines) {
        offset_ += characters;
        lineNumber_ += lines;
        cut_ = false;
    }

    // A file's text is given to `watcher` as it is read (nullptr: to none), and
    // readRest reads what the lines taken have left for it, to the file's end.
    void watch(TextWatcher* watcher) { watcher_ = watcher; }
    void readRest();

    const std::string& name() const { return name_; }
    std::int64_t lineNumber() const { return lineNumber_; }

private:
    enum class Mode { Stream, File, SingleLine };
    static constexpr std::size_t kBlock = LONGEST_LINE;

    LineSource(Mode mode, std::string name) : mode_(mode), name_(std::move(name)) {}
    bool takeLine(std::string_view& line, std::size_t keep);
    bool takeStreamLine(std::size_t keep);
    bool takeFileLine(std::string_view& line, std::size_t keep);
    bool refill();
    static std::size_t readPosition(const char* block, std::size_t kept);
    // Leaves in buffer_ what is kept of a line of `total` characters ending in `last`.
    void keepInBuffer(std::size_t total, char last, std::size_t keep);
    [[noreturn]] void readFailed(const std::exception& e) const;

    Mode mode_;
    std::istream* in_ = nullptr;
    std::string buffer_;      // what is kept of a line of a stream, or of a line longer than a block
    SpareBlock block_;        // the part of a file read but not yet taken
    std::size_t filled_ = 0;  // characters of the file in block_
    std::size_t offset_ = 0;  // where its next line begins in block_
    bool fileEnded_ = false;
    std::string_view text_;  // the single line
    bool textTaken_ = false;
    bool cut_ = false;
    TextWatcher* watcher_ = nullptr;
    std::string name_;
    std::int64_t lineNumber_ = 0;
};

}  // namespace kesp
