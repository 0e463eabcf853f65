// Delimited text: the delimiter of a header row, and the records of a file split
// into fields, with RFC 4180 quoting where asked for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kesp {

// The delimiter of a header row: whichever of tab, semicolon and comma it holds
// most often outside quotes (on a tie, in that order); nullopt when it holds none.
std::optional<char> detectDelimiter(std::string_view headerLine);

struct TextRecord {
    std::int64_t line = 0;     // the line of the file it begins on
    std::string_view written;  // as in the file, without its line end
    std::vector<std::string> fields;
};

// The records of `text` from its start, the first on line `firstLine`, each ended
// by LF or CR LF. With `quoting`, RFC 4180: a field that begins with a double quote
// runs to the next lone one, "" standing for one quote, delimiters and line ends
// included; otherwise every character is itself.
class RecordReader {
public:
    RecordReader(std::string_view text, char delimiter, bool quoting, std::string_view fileName, std::int64_t firstLine)
        : text_(text), delimiter_(delimiter), quoting_(quoting), fileName_(fileName), line_(firstLine) {}

    // The next record; false at the end of the text. ImportError on a quoted field
    // that is not closed, or is followed by more than a delimiter or the line's end.
    bool next(TextRecord& record);
    // Where the next record begins.
    std::size_t offset() const { return at_; }

private:
    std::string_view text_;
    char delimiter_;
    bool quoting_;
    std::string fileName_;
    std::int64_t line_;
    std::size_t at_ = 0;
};

}  // namespace kesp
