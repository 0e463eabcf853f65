// An output stream buffer that drops everything written to it.
#pragma once

#include <streambuf>

namespace kesp {

class Discard : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace kesp
