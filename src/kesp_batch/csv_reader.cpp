/*
 * Bytes come from the stream in blocks; peek() looks ahead without consuming, and take() consumes
 * one and counts lines. next() builds a record on these two, field by field, and after a malformed
 * one still reads on, so that the following call starts at a fresh record.
 */
#include "kesp_batch/csv_reader.h"

#include <string_view>

namespace kesp {

namespace {

// Bytes are returned as 0 to 255, so -1 cannot be mistaken for one, not even for 0xFF.
constexpr int kEnd = -1;

}  // namespace

int CsvReader::peek(std::size_t ahead) {
    if (at_ + ahead >= block_.size()) {
        // What was consumed is dropped before more is read, which keeps the block from growing
        // with the table. Only at_ points into the block, so only it is reset.
        block_.erase(0, at_);
        at_ = 0;
        while (ahead >= block_.size() && in_) {
            const std::size_t kept = block_.size();
            block_.resize(kept + (1 << 16));
            in_.read(block_.data() + kept, 1 << 16);
            block_.resize(kept + static_cast<std::size_t>(in_.gcount()));
        }
        if (ahead >= block_.size()) return kEnd;
    }
    return static_cast<unsigned char>(block_[at_ + ahead]);
}

int CsvReader::take() {
    const int c = peek();
    if (c != kEnd) ++at_;
    if (c == '\n') ++line_;
    return c;
}

bool CsvReader::takeLineEnd() {
    // A CR without an LF after it is not a line end and stays in the field as data.
    const std::size_t length = peek() == '\n' ? 1 : peek() == '\r' && peek(1) == '\n' ? 2 : 0;
    for (std::size_t i = 0; i < length; ++i) take();
    return length > 0;
}

CsvReader::Got CsvReader::next(std::vector<std::string>& fields, std::string& problem) {
    fields.clear();
    problem.clear();
    if (!started_) {
        started_ = true;
        if (peek() == 0xEF && peek(1) == 0xBB && peek(2) == 0xBF) at_ += 3;  // a byte order mark
    }
    while (takeLineEnd()) {
    }
    if (peek() == kEnd) return Got::End;
    // Set after the empty lines are passed, so it names the line where the record's own text
    // begins.
    recordLine_ = line_;

    std::size_t length = 0;
    std::string field;
    const auto keep = [&](int c) {
        // Past the limit characters are still consumed but no longer stored.
        if (++length > LONGEST_RECORD) {
            if (problem.empty()) problem = "a row longer than " + std::to_string(LONGEST_RECORD) + " characters";
            return;
        }
        field += static_cast<char>(c);
    };
    for (;;) {  // a field each turn
        field.clear();
        if (peek() == '"') {
            const std::int64_t opened = line_;
            take();
            for (;;) {
                const int c = take();
                if (c == kEnd) {
                    // This replaces any problem noted earlier in the record.
                    problem = "the quote opened on line " + std::to_string(opened) + " is not closed";
                    fields.clear();
                    return Got::Malformed;
                }
                if (c == '"') {
                    // So "a ""b"", c" is read as the one field a "b", c.
                    if (peek() != '"') break;
                    take();  // a doubled quote stands for one
                }
                keep(c);
            }
            const bool ends = peek() == ',' || peek() == kEnd || peek() == '\n' || (peek() == '\r' && peek(1) == '\n');
            if (!ends && problem.empty()) problem = "text after the closing quote of a field";
        }
        for (;;) {  // to the field's end (after a quoted part, only a malformed rest)
            const int c = peek();
            if (c == kEnd || c == ',' || c == '\n' || (c == '\r' && peek(1) == '\n')) break;
            take();
            if (c == '"' && problem.empty()) problem = "a quote inside a field that does not begin with one";
            keep(c);
        }
        // An empty field counts: "a," gives two fields, because the comma starts another turn that
        // finds nothing.
        fields.push_back(field);
        if (peek() != ',') break;
        take();
        ++length;
    }
    takeLineEnd();
    if (!problem.empty()) {
        fields.clear();
        return Got::Malformed;
    }
    return Got::Record;
}

}  // namespace kesp
