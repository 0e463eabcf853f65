// The five result files of a run. Their content is gathered while the run goes on
// and reaches the disk in the common ending, one run at a time per directory,
// under the directory's lock: each report is written whole to a hidden file beside
// it, and so is the summary file with this run's line added; only when all are
// complete are they renamed over the old ones, the summary last. The peak file,
// the one large report, may go to its hidden file as it is made, under the same
// lock, rather than be gathered whole in memory first. A run that ends earlier,
// fails or is stopped leaves every result file as it was or wholly new, and the
// summary file gains a run's line only with all its reports in place.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "system/file_hooks.h"
#include "system/file_set.h"
#include "system/files.h"
#include "text_reports/file_names.h"
#include "text/run_failure.h"
#include "text/spare_block.h"

namespace kesp {

// Text gathered in memory in blocks of 64 KiB: it grows without moving what it
// holds, and each byte is written to memory once.
class GatheredText : public std::streambuf {
public:
    GatheredText() = default;
    GatheredText(const GatheredText&) = delete;
    GatheredText& operator=(const GatheredText&) = delete;

    bool empty() const { return blocks_.empty() || (blocks_.size() == 1 && pptr() == pbase()); }
    // The text, block by block, in order: what has not been handed on.
    std::vector<std::string_view> parts() const;

    // From now on each full block is handed to `sink` (which gives 0, or the errno
    // of a failure) and then used again, so that the text takes one block of
    // memory whatever its length. After a failure nothing more is handed on or
    // kept, and `sinkError` tells it.
    class Sink {
    public:
        virtual ~Sink() = default;
        virtual int take(std::string_view part) = 0;
    };
    void handOnTo(Sink& sink) { sink_ = &sink; }
    int sinkError() const { return sinkError_; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
    static constexpr std::size_t kBlock = 1 << 16;
    static_assert(kBlock <= SPARE_BLOCK_SIZE);
    void newBlock();
    std::vector<SpareBlock> blocks_;  // all full but the last; the first, most often, the record's block
    Sink* sink_ = nullptr;
    int sinkError_ = 0;
};

class ResultFiles {
public:
    // The five files in the directory `dir` ("" for the working directory).
    explicit ResultFiles(std::string dir = "", FileHooks& hooks = noFileHooks());
    ResultFiles(const ResultFiles&) = delete;
    ResultFiles& operator=(const ResultFiles&) = delete;

    // Checks at start-up that the five files can be written, creating missing ones
    // empty and keeping existing ones.
    void open();

    std::ostream& summary() { return content_[kSummary].stream; }
    std::ostream& peaks() { return content_[kPeaks].stream; }
    std::ostream& monthly() { return content_[kMonthly].stream; }
    std::ostream& quarterly() { return content_[kQuarterly].stream; }
    std::ostream& waterYear() { return content_[kWaterYear].stream; }

    // The four report files hold this run's content and replace the old one.
    void markReportsWritten() { reportsWritten_ = true; }

    // Begins the write phase with the peak file, before its content is made: the
    // lock is taken and the peak file's hidden file made, and its content goes
    // there as it comes. A run that then goes no further leaves the files as they were.
    void streamPeaks();

    // The write phase: puts what the run produced on the disk.
    void close();

    // A message on `notice`, after the program's name, when the lock is awaited for
    // more than a second.
    void setWaitNotice(std::ostream& notice, const char* program) {
        notice_ = &notice;
        program_ = program;
    }

private:
    enum { kSummary, kPeaks, kMonthly, kQuarterly, kWaterYear, kCount };
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // The content of the peak file as it goes to its hidden file.
    class ToHiddenFile : public GatheredText::Sink {
    public:
        explicit ToHiddenFile(ResultFiles& files) : files_(files) {}
        int take(std::string_view part) override { return files_.set_.write(files_.added_[kPeaks], part); }

    private:
        ResultFiles& files_;
    };
    void beginWritePhase();
    // The report's content written to its file of the set and finished.
    void prepare(int file);
    // The summary line: in the set, the old summary and the line, or appended in
    // place to a summary that is no file (a device, a pipe).
    void prepareSummary();
    std::string path(int file) const { return set_.path(RESULT_FILE_NAMES[file]); }

    FileSet set_;
    bool locked_ = false;
    std::size_t added_[kCount] = {kNone, kNone, kNone, kNone, kNone};  // each file's index in the set
    std::ostream* notice_ = nullptr;
    const char* program_ = "";
    struct Content {
        GatheredText text;
        std::ostream stream{&text};
    };
    Content content_[kCount];
    bool reportsWritten_ = false;
    ToHiddenFile peaksToHiddenFile_{*this};
};

}  // namespace kesp
