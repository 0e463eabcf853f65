// The five result files of a run. Their content is gathered while the run goes on
// and reaches the disk in the common ending: the summary line is added after the
// lines of earlier runs, and the four report files are replaced only by a run that
// wrote its reports, so a run that ends earlier leaves them as they were.
#pragma once

#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>

namespace kesp {

// A result file that cannot be created, written or closed.
class OutputError : public std::runtime_error {
public:
    OutputError(const std::string& file, const std::string& reason);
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

    std::ostream& summary() { return content_[kSummary]; }
    std::ostream& peaks() { return content_[kPeaks]; }
    std::ostream& monthly() { return content_[kMonthly]; }
    std::ostream& quarterly() { return content_[kQuarterly]; }
    std::ostream& waterYear() { return content_[kWaterYear]; }

    // The four report files hold this run's content and replace the old one.
    void markReportsWritten() { reportsWritten_ = true; }

    // Writes what the run produced and closes the five files.
    void close();

private:
    enum { kSummary, kPeaks, kMonthly, kQuarterly, kWaterYear, kCount };
    static const char* const kNames[kCount];

    std::FILE* handles_[kCount] = {};
    std::ostringstream content_[kCount];
    bool summaryEndsInLineEnd_ = true;
    bool reportsWritten_ = false;
};

}  // namespace kesp
