// Where kesp-report's outputs go as they are made: each file opened by its name,
// given its text in parts, and closed. The parts are small, so that no output is
// held whole in memory before it is written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kesp {

// The files kesp-report writes, in the order it writes them: the tables, then the page.
inline constexpr const char* KESP_REPORT_FILE_NAMES[] = {
    "kesp-peaks.csv",       "kesp-days.csv",    "kesp-months.csv",   "kesp-quarters.csv",
    "kesp-water-years.csv", "kesp-summary.csv", "kesp-cautions.csv", "kesp-report.html"};
inline constexpr std::size_t KESP_REPORT_TABLES = 7;  // the tables among them
inline constexpr const char* KESP_REPORT_PAGE_NAME = KESP_REPORT_FILE_NAMES[KESP_REPORT_TABLES];

struct NamedText {
    std::string name;
    std::string content;
};

class TextFiles {
public:
    virtual ~TextFiles() = default;
    virtual void open(const char* name) = 0;
    virtual void write(std::string_view part) = 0;
    virtual void close() = 0;
};

// The files held in memory, each whole.
class HeldFiles : public TextFiles {
public:
    void open(const char* name) override { files.push_back({name, {}}); }
    void write(std::string_view part) override { files.back().content.append(part); }
    void close() override {}
    std::vector<NamedText> files;
};

// An output is handed on once this much of it is made: what is held stays within
// the processor's cache, and its memory serves the next part.
inline constexpr std::size_t TEXT_PART = std::size_t{1} << 16;

// Hands `text` on to `files` once it holds a part, and empties it for the next.
inline void handOn(std::string& text, TextFiles& files) {
    if (text.size() < TEXT_PART) return;
    files.write(text);
    text.clear();
}

// Hands on all that `text` holds, for a large piece to follow.
inline void handOnAll(std::string& text, TextFiles& files) {
    if (text.empty()) return;
    files.write(text);
    text.clear();
}

}  // namespace kesp
