/*
 * Finds the delimiter of a header line and splits text into records in a single forward pass.
 * RecordReader keeps its position and line number between calls, so each call to next continues
 * where the last one stopped. Quoted line ends are counted too, which keeps the line numbers of
 * later records and errors true to the file.
 */
#include "kesp_import/delimited_text.h"

#include "kesp_import/import_error.h"
#include "text/diagnostic.h"

namespace kesp {

std::optional<char> detectDelimiter(std::string_view headerLine) {
    int tabs = 0, semicolons = 0, commas = 0;
    bool inQuotes = false;
    for (char c : headerLine) {
        // A doubled quote flips the state twice and so leaves it as it was.
        if (c == '"') inQuotes = !inQuotes;
        if (inQuotes) continue;
        tabs += c == '\t';
        semicolons += c == ';';
        commas += c == ',';
    }
    if (tabs == 0 && semicolons == 0 && commas == 0) return std::nullopt;
    if (tabs >= semicolons && tabs >= commas) return '\t';
    return semicolons >= commas ? ';' : ',';
}

// `written` is a view into the reader's text and is valid only as long as that text. A blank line
// gives one empty field, while a line end that closes the text adds no further record.
bool RecordReader::next(TextRecord& record) {
    if (at_ >= text_.size()) return false;
    record.line = line_;
    record.fields.assign(1, std::string());
    const std::size_t start = at_;
    // The length of a line end at `i` (LF or CR LF), 0 where none is.
    auto lineEnd = [this](std::size_t i) -> std::size_t {
        if (i < text_.size() && text_[i] == '\n') return 1;
        return i + 1 < text_.size() && text_[i] == '\r' && text_[i + 1] == '\n' ? 2 : 0;
    };
    std::size_t i = at_;
    while (i < text_.size() && lineEnd(i) == 0) {
        std::string& field = record.fields.back();
        // A quote opens a quoted field only as its very first character; in ab"c it is kept as
        // text.
        if (quoting_ && text_[i] == '"' && field.empty() && (i == start || text_[i - 1] == delimiter_)) {
            // A quoted field, to the quote that is not doubled.
            const std::int64_t openedOn = line_;
            for (++i;; ++i) {
                if (i >= text_.size())
                    throw ImportError(fileName_, openedOn, "a quoted field is not closed before the end of the file");
                if (text_[i] == '"' && (i + 1 == text_.size() || text_[i + 1] != '"')) break;
                // Skips the first quote of a doubled pair so that the second is appended: "a""b"
                // gives a"b.
                if (text_[i] == '"') ++i;
                if (text_[i] == '\n') ++line_;
                field += text_[i];
            }
            ++i;
            if (i < text_.size() && lineEnd(i) == 0 && text_[i] != delimiter_)
                throw ImportError(
                    fileName_, line_,
                    "text after the closing quote of a field: " + quoted(text_.substr(start, i + 1 - start)));
            continue;
        }
        if (text_[i] == delimiter_) {
            record.fields.emplace_back();
        } else {
            field += text_[i];
        }
        ++i;
    }
    record.written = text_.substr(start, i - start);
    const std::size_t ending = lineEnd(i);
    if (ending > 0) ++line_;
    at_ = i + ending;
    return true;
}

}  // namespace kesp
