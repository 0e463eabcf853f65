// A CSV table read record by record, as RFC 4180 has it: fields separated by
// commas, a field in double quotes may hold commas, line ends and doubled quotes,
// and lines end in CR LF or LF. A table of any length takes the memory of one
// record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace kesp {

class CsvReader {
public:
    // A record longer than this is refused (its fields are not kept).
    static constexpr std::size_t LONGEST_RECORD = 65536;

    explicit CsvReader(std::istream& in) : in_(in) {}

    enum class Got { Record, Malformed, End };
    // The next record's fields. Malformed: `problem` says what is wrong, and the
    // reader has gone on to the record's end (an unclosed quote reaches the end of
    // the input). A byte order mark before the first record and empty lines
    // between records are passed over.
    Got next(std::vector<std::string>& fields, std::string& problem);

    // The line on which the record last read begins; the first line is 1.
    std::int64_t line() const { return recordLine_; }

private:
    // The character `ahead` places on, or the end; read a block at a time.
    int peek(std::size_t ahead = 0);
    int take();
    // A line end at the next character (LF, or CR LF), taken; false otherwise.
    bool takeLineEnd();

    std::istream& in_;
    std::string block_;
    std::size_t at_ = 0;
    std::int64_t line_ = 1;  // of the next character
    std::int64_t recordLine_ = 0;
    bool started_ = false;
};

}  // namespace kesp
