#include "kesp_report/reproduce.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <streambuf>
#include <vector>

#include "station/station_table.h"
#include "text/diagnostic.h"
#include "text/file_path.h"
#include "text/render.h"
#include "text_reports/peak_report.h"

namespace kesp {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void refuse(const std::string& what) { throw ReportError(what); }

// An input file of the run, which must exist: nothing is created here.
void mustExist(const fs::path& path, const std::string& shownAs, const char* why = "") {
    std::error_code ec;
    if (!fs::exists(path, ec)) refuse(shownAs + ": the file does not exist" + why);
    if (!fs::is_regular_file(path, ec)) refuse(shownAs + ": not a file");
}

// A peak file of at most 6000 rows is well below 1 MB.
constexpr std::uintmax_t kLargestPeakFile = 1 << 20;

// kesppek.txt, which must be there and no larger than a peak file, opened.
std::ifstream openPeakFile(const fs::path& path) {
    mustExist(path, PEAK_FILE_NAME, " (run kesp first)");
    std::error_code ec;
    if (fs::file_size(path, ec) > kLargestPeakFile)
        refuse(std::string(PEAK_FILE_NAME) + ": too large for a peak file of kesp");
    std::ifstream in(path, std::ios::binary);
    if (!in) refuse(std::string(PEAK_FILE_NAME) + ": the file cannot be read");
    return in;
}

std::string readWhole(std::istream& in) {
    in.clear();
    in.seekg(0);
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) refuse(std::string(PEAK_FILE_NAME) + ": the file cannot be read");
    return text.str();
}

// A text read as a stream, where it is: not copied.
class Reading : public std::streambuf {
public:
    explicit Reading(std::string_view text) {
        char* const start = const_cast<char*>(text.data());  // only read
        setg(start, start, start + text.size());
    }
};

// The first `most` lines of a stream or a text, as a line source takes them.
std::vector<std::string> linesOf(std::istream& in, std::size_t most = SIZE_MAX) {
    LineSource source = LineSource::ofFile(in, PEAK_FILE_NAME);
    std::vector<std::string> lines;
    std::string_view line;
    while (lines.size() < most && source.nextLine(line)) lines.emplace_back(line);
    return lines;
}
std::vector<std::string> linesOf(std::string_view text) {
    Reading reading(text);
    std::istream in(&reading);
    return linesOf(in);
}

// A stream's buffer that compares what is written to it with a file, read a
// block at a time: the repeated run's peak file is checked as it is written, and
// neither it nor kesppek.txt is held whole.
class Comparing : public std::streambuf {
public:
    explicit Comparing(std::istream& file) : file_(file) {
        file_.clear();
        file_.seekg(0);
    }
    // Whether all that was written is the whole file.
    bool same() { return same_ && at_ == held_ && !refill(); }

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        auto count = static_cast<std::size_t>(n);
        while (same_ && count > 0) {
            if (at_ == held_ && !refill()) {
                same_ = false;  // the file ends first
                break;
            }
            const std::size_t part = std::min(count, held_ - at_);
            same_ = std::memcmp(s, block_ + at_, part) == 0;
            s += part;
            count -= part;
            at_ += part;
        }
        return n;
    }
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            const char one = traits_type::to_char_type(c);
            xsputn(&one, 1);
        }
        return traits_type::not_eof(c);
    }

private:
    bool refill() {
        file_.read(block_, sizeof block_);
        held_ = static_cast<std::size_t>(file_.gcount());
        at_ = 0;
        return held_ > 0;
    }
    std::istream& file_;
    char block_[1 << 14];
    std::size_t held_ = 0, at_ = 0;
    bool same_ = true;
};

// The recession indexes that kesppek.txt's 15 columns stand for, the nearest first:
// seven digits do not tell every float apart.
std::vector<float> indexesShownAs(const std::string& field) {
    const auto shown = parseFreeFormReal(trimmedBlanks(field));
    if (!shown) refuse(std::string(PEAK_FILE_NAME) + ", line 9: not a recession index: " + kesp::quoted(field));
    std::vector<float> candidates{*shown};
    for (float direction : {INFINITY, -INFINITY}) {
        float k = *shown;
        for (int i = 0; i < 64; ++i) {
            k = std::nextafter(k, direction);
            if (renderFreeFormReal(k) != field) break;
            candidates.push_back(k);
        }
    }
    return candidates;
}

// The analysis of the run, and whether it gives the peak file `file`.
bool givesPeakFile(RunResult& run, std::istream& file) {
    analyseRun(run);
    if (run.end != EndReason::None) return false;
    Comparing comparing(file);
    std::ostream written(&comparing);
    writePeakReport(written, run.settings(), run.state->peaks, run.state->series);
    return comparing.same();
}

// The run's text of kesppek.txt, or empty when the run ends before its reports.
std::string peakFileOf(RunResult& run) {
    analyseRun(run);
    if (run.end != EndReason::None) return {};
    std::ostringstream file;
    writePeakReport(file, run.settings(), run.state->peaks, run.state->series);
    return file.str();
}

// The first field in which two peak rows differ: its columns, its heading name
// and both texts; empty when the rows differ only beyond the fields.
std::string differingField(std::string_view file, std::string_view given, const std::string& record) {
    std::size_t column = 0;
    std::size_t index = 0;
    for (const Descriptor& d : PEAK_ROW_LAYOUT.descriptors()) {
        const auto width = static_cast<std::size_t>(d.width);
        const auto cut = [&](std::string_view row) { return column < row.size() ? row.substr(column, width) : ""; };
        const std::string_view a = cut(file), b = cut(given);
        if (a != b)
            return std::string(PEAK_ROW_FIELDS[index]) + " (columns " + std::to_string(column + 1) + "-" +
                   std::to_string(column + width) + ") is " + kesp::quoted(a) + ", but " + record + " gives " +
                   kesp::quoted(b);
        column += width;
        ++index;
    }
    return {};
}

}  // namespace

ReproducedRun reproduceRun(const fs::path& dir, std::optional<float> zeroFlow) {
    std::ifstream peakFile = openPeakFile(dir / PEAK_FILE_NAME);
    std::vector<std::string> peakLines = linesOf(peakFile, PEAK_HEADING_LINES);
    PeakFileHeading heading;
    try {
        heading = readPeakFileHeading(peakLines);
    } catch (const InputError& e) {
        refuse(e.message());
    }
    const std::string recordName(trimmedBlanks(heading.streamflowFileName));
    mustExist(dir / STATION_FILE_NAME, STATION_FILE_NAME);
    mustExist(dir / filePath(recordName), recordName, " (kesppek.txt names it)");
    if (!hasYearSlot(heading.startYear) || !hasYearSlot(heading.endYear) || heading.endYear < heading.startYear)
        refuse(std::string(PEAK_FILE_NAME) + ", line 8: a period that gives no peak file");

    RunInputs inputs;
    inputs.directory = dir == "." ? std::string() : nameOf(dir);
    inputs.streamflowFileName = heading.streamflowFileName;
    inputs.startYear = heading.startYear;
    inputs.endYear = heading.endYear;
    inputs.zeroFlow = zeroFlow;
    inputs.requirement = heading.antecedentRequirement;
    const std::vector<float> indexes = indexesShownAs(heading.indexField);
    inputs.recessionIndex = indexes.front();  // index.txt is not read
    // The record's notes, for the days of the period, gathered as the run reads it.
    const std::int32_t periodFirst = dayNumber(heading.startYear, 1, 1);
    RecordScanner scanner(periodFirst, dayNumber(heading.endYear, 12, 31) - periodFirst + 1);
    inputs.recordText = &scanner;
    RunResult run = readRun(inputs);
    const RunSettings& settings = run.settings();
    switch (run.end) {
        case EndReason::NoDailyValues: refuse(recordName + ": the file holds no daily values");
        case EndReason::BreakInPeriod:
        case EndReason::TooManyDays:
            refuse(recordName + ": the record has a break within " + std::to_string(settings.startYear) + "-" +
                   std::to_string(settings.endYear) + ", so it gives no peak file for that period");
        default: break;
    }
    const auto reproduced = [&] {
        ReproducedRun r;
        r.zeroFlows = run.state->settings.zeroFlows;
        r.zeroFlow = run.state->settings.zeroFlow;
        r.warnings = std::move(run.warnings);
        r.state = std::move(run.state);
        r.notes = notesOfDays(scanner.finish(), periodFirst, r.state->series.firstDay, r.state->series.count);
        return r;
    };

    // The analysis with each recession index the heading may stand for.
    const RunSettings before = settings;
    const EndReason readEnd = run.end;  // a station's value that ends the run gives no peak file
    const auto withIndex = [&](float k) {
        run.state->settings = before;
        applyRecessionIndex(run.state->settings, k);
        run.end = readEnd;
    };
    for (float k : indexes) {
        withIndex(k);
        if (run.end == EndReason::None && givesPeakFile(run, peakFile)) return reproduced();
    }
    // None does: the first one's text, to be compared line by line.
    withIndex(indexes.front());
    std::string first = run.end == EndReason::None ? peakFileOf(run) : std::string();
    if (first.empty()) first = "\n";
    peakLines = linesOf(readWhole(peakFile));
    // The first line that differs, and what may explain it.
    const std::vector<std::string> given = linesOf(first);
    std::size_t line = 0;
    while (line < given.size() && line < peakLines.size() && given[line] == peakLines[line]) ++line;
    std::string what = std::string(PEAK_FILE_NAME) + ", line " + std::to_string(line + 1) + ": ";
    const std::string field = line < given.size() && line < peakLines.size() && line >= PEAK_HEADING_LINES
                                  ? differingField(peakLines[line], given[line], recordName)
                                  : std::string();
    if (!field.empty()) {
        what += field;
    } else {
        what += line < peakLines.size() ? kesp::quoted(peakLines[line]) : std::string("the end of the file");
        what += " differs from what " + recordName + " gives (";
        what += line < given.size() ? kesp::quoted(given[line]) : std::string("no more lines");
        what += ")";
    }
    if (field.starts_with("RECH")) {
        what += ": only the recharge differs, so the drainage area in station.txt (" +
                shortestText(settings.drainageArea) + " square miles) is likely not the run's";
    } else {
        what += ": the peak file may be another run's, or the record may have changed";
        if (before.zeroFlows && !zeroFlow)
            what += ", or the run set its zero flows to a typed value: give it with --zero-flow";
    }
    refuse(what);
}

}  // namespace kesp
