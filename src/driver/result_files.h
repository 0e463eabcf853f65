// The five result files of a run. Their content is gathered while the run goes on
// and reaches the disk in the common ending: the summary line is added after the
// lines of earlier runs, and the four report files are replaced only by a run that
// wrote its reports, so a run that ends earlier leaves them as they were.
#pragma once

#include <cstdio>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace kesp {

// A result file that cannot be created, written or closed.
class OutputError : public std::runtime_error {
public:
    OutputError(const std::string& file, const std::string& reason);
};

// Text gathered in memory in blocks of 64 KiB: it grows without moving what it
// holds, and each byte is written to memory once.
class GatheredText : public std::streambuf {
public:
    GatheredText() = default;
    GatheredText(const GatheredText&) = delete;
    GatheredText& operator=(const GatheredText&) = delete;

    bool empty() const { return blocks_.empty() || (blocks_.size() == 1 && pptr() == pbase()); }
    // The text, block by block, in order.
    std::vector<std::string_view> parts() const;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
    static constexpr std::size_t kBlock = 1 << 16;
    void newBlock();
    std::vector<std::unique_ptr<char[]>> blocks_;  // all full but the last
};

class ResultFiles {
public:
    ResultFiles() = default;
    ResultFiles(const ResultFiles&) = delete;
    ResultFiles& operator=(const ResultFiles&) = delete;
    ~ResultFiles();

    // Opens the five files in the working directory, creating missing ones and
    // keeping the content of existing ones.
    void open();

    std::ostream& summary() { return content_[kSummary].stream; }
    std::ostream& peaks() { return content_[kPeaks].stream; }
    std::ostream& monthly() { return content_[kMonthly].stream; }
    std::ostream& quarterly() { return content_[kQuarterly].stream; }
    std::ostream& waterYear() { return content_[kWaterYear].stream; }

    // The four report files hold this run's content and replace the old one.
    void markReportsWritten() { reportsWritten_ = true; }

    // Writes what the run produced and closes the five files.
    void close();

private:
    enum { kSummary, kPeaks, kMonthly, kQuarterly, kWaterYear, kCount };
    static const char* const kNames[kCount];

    std::FILE* handles_[kCount] = {};
    struct Content {
        GatheredText text;
        std::ostream stream{&text};
    };
    Content content_[kCount];
    bool summaryEndsInLineEnd_ = true;
    bool reportsWritten_ = false;
};

}  // namespace kesp
