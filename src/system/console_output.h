// The console's output on a file descriptor, buffered, keeping the system's reason
// when a write fails so that the failure can be reported.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

namespace kesp {

class DescriptorOutput : public std::streambuf {
public:
    explicit DescriptorOutput(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
    DescriptorOutput(const DescriptorOutput&) = delete;
    DescriptorOutput& operator=(const DescriptorOutput&) = delete;
    ~DescriptorOutput() override { sync(); }

    // The errno of the first write that failed; 0 while none has.
    int error() const { return error_; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    bool drain();
    int fd_;
    int error_ = 0;
    char buffer_[1 << 13];
};

// An output that drops everything written to it: the console of a run that
// nobody watches.
class DiscardOutput : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Why output to `out` failed: the system's reason where the stream knows it.
std::string outputFailureReason(const std::ostream& out);

}  // namespace kesp
