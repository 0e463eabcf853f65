#include "report/reproduce.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "analysis/recharge_analysis.h"
#include "reports/peak_report.h"
#include "station/antecedent.h"
#include "station/station_file.h"
#include "text/console_output.h"
#include "text/diagnostic.h"
#include "text/render.h"

namespace kesp {

namespace {

namespace fs = std::filesystem;

constexpr const char* kPeakFile = "kesppek.txt";

[[noreturn]] void refuse(const std::string& what) { throw ReportError(what); }

// An input file of the run, which must exist: nothing is created here.
void mustExist(const fs::path& path, const std::string& shownAs, const char* why = "") {
    std::error_code ec;
    if (!fs::exists(path, ec)) refuse(shownAs + ": the file does not exist" + why);
    if (!fs::is_regular_file(path, ec)) refuse(shownAs + ": not a file");
}

// A peak file of at most 6000 rows is well below 1 MB.
constexpr std::uintmax_t kLargestPeakFile = 1 << 20;

std::string readWhole(const fs::path& path, const std::string& shownAs) {
    mustExist(path, shownAs, " (run kesp first)");
    std::error_code ec;
    if (fs::file_size(path, ec) > kLargestPeakFile) refuse(shownAs + ": too large for a peak file of kesp");
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) refuse(shownAs + ": the file cannot be read");
    return text.str();
}

// The lines of a text, as a line source takes them.
std::vector<std::string> linesOf(const std::string& text) {
    std::istringstream in(text);
    LineSource source = LineSource::ofFile(in, kPeakFile);
    std::vector<std::string> lines;
    std::string_view line;
    while (source.nextLine(line)) lines.emplace_back(line);
    return lines;
}

// The settings that the heading of kesppek.txt shows.
struct Heading {
    std::string streamflowFileName;
    std::int32_t startYear = 0, endYear = 0, requirement = 0;
    std::string indexField;  // the 15 columns of K
};

Heading readHeading(const std::vector<std::string>& lines) {
    auto field = [&](std::size_t line, std::string_view label, std::size_t width) {
        if (lines.size() < line || !lines[line - 1].starts_with(label) || lines[line - 1].size() < label.size() + width)
            refuse(std::string(kPeakFile) + ", line " + std::to_string(line) + ": not the heading of a peak file of kesp");
        return lines[line - 1].substr(label.size(), width);
    };
    auto integer = [&](std::size_t line, const std::string& text) {
        const auto value = parseFreeFormInteger(trimmedBlanks(text));
        if (!value) refuse(std::string(kPeakFile) + ", line " + std::to_string(line) + ": not a whole number: " + kesp::quoted(text));
        return *value;
    };
    field(1, "  THIS IS FILE kesppek.txt: PEAK BY PEAK CALCULATIONS OF PROGRAM kesp.", 0);
    Heading h;
    h.streamflowFileName = field(7, " INPUT FILE = ", 16);
    const std::string period = field(8, " TIME PERIOD = ", 24);
    h.startYear = integer(8, period.substr(0, 12));
    h.endYear = integer(8, period.substr(12, 12));
    h.indexField = field(9, " K =", 15);
    h.requirement = integer(11, field(11, " REQMT OF ANT. RECESSION : ", 12));
    return h;
}

// The recession indexes that kesppek.txt's 15 columns stand for, the nearest first:
// seven digits do not tell every float apart.
std::vector<float> indexesShownAs(const std::string& field) {
    const auto shown = parseFreeFormReal(trimmedBlanks(field));
    if (!shown) refuse(std::string(kPeakFile) + ", line 9: not a recession index: " + kesp::quoted(field));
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

// The reading and analysis of kesp, without its dialogue; the run's text of
// kesppek.txt, or empty when the run would have ended before its reports.
std::string analyse(RunState& s, Console& quiet) {
    RunSettings& settings = s.settings;
    // The time limit as kesp reconciles it with the requirement.
    settings.recessionTimeLimit = std::max(computeRecessionTimeLimit(settings.recessionIndex), settings.antecedentRequirement);
    s.peaks.peakCount = 0;
    if (analyseRecharge(quiet, s.series, settings.antecedentRequirement, settings.recessionIndex,
                        settings.recessionTimeLimit, settings.drainageArea, s.peaks) != Outcome::Continue)
        return {};
    std::ostringstream file;
    writePeakReport(file, settings, s.peaks, s.series);
    return file.str();
}

// The heading of kesppek.txt: its fixed lines, the settings and the two lines of
// the column names.
constexpr std::size_t kPeakHeadingLines = 13;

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
    const std::string peakText = readWhole(dir / kPeakFile, kPeakFile);
    const std::vector<std::string> peakLines = linesOf(peakText);
    const Heading heading = readHeading(peakLines);

    ReproducedRun run;
    run.state = std::make_unique<RunState>();
    RunState& s = *run.state;
    RunSettings& settings = s.settings;
    settings.streamflowFileName = heading.streamflowFileName;
    settings.startYear = heading.startYear;
    settings.endYear = heading.endYear;
    settings.antecedentRequirement = heading.requirement;

    std::istringstream none;
    LineSource noAnswers(none, "no console");
    DiscardOutput discard;
    std::ostream nowhere(&discard);
    Console quiet{noAnswers, nowhere, nowhere};

    // The drainage area, as kesp reads it.
    {
        mustExist(dir / "station.txt", "station.txt");
        std::ifstream file(dir / "station.txt", std::ios::binary);
        const StationArea station = readStationFile(quiet, file, settings.streamflowFileName);
        settings.stationName = station.stationName;
        settings.drainageArea = station.drainageArea;
    }

    // The record and the day series of the period.
    const std::string recordName(trimmedBlanks(settings.streamflowFileName));
    {
        mustExist(dir / recordName, recordName, " (kesppek.txt names it)");
        std::ifstream record(dir / recordName, std::ios::binary);
        LineSource lines = LineSource::ofFile(record, recordName);
        if (readDailyValues(quiet, lines, s.grid, s.recordYears) != Outcome::Continue)
            refuse(recordName + ": the file holds no daily values");
        run.recordLines = lines.lineNumber();
    }
    printCompletenessTable(quiet, s.grid, s.recordYears.first, s.recordYears.last, s.marks);
    if (!hasYearSlot(settings.startYear) || !hasYearSlot(settings.endYear) || settings.endYear < settings.startYear)
        refuse(std::string(kPeakFile) + ", line 8: a period that gives no peak file");
    if (buildDaySeries(quiet, s.grid, settings.startYear, settings.endYear, s.series) != Outcome::Continue)
        refuse(recordName + ": the record has a break within " + std::to_string(settings.startYear) + "-" +
               std::to_string(settings.endYear) + ", so it gives no peak file for that period");
    run.zeroFlows = holdsZeroFlows(s.series);
    run.zeroFlow = zeroFlow.value_or(DEFAULT_ZERO_FLOW);
    if (run.zeroFlows) replaceZeros(s.series, run.zeroFlow);

    // The analysis with each recession index the heading may stand for.
    std::string first;
    for (float k : indexesShownAs(heading.indexField)) {
        settings.recessionIndex = k;
        const std::string text = analyse(s, quiet);
        if (text == peakText) {
            sumMonthlyRecharge(s.peaks, s.series, s.marks, s.grid, s.recordYears, settings.startYear, settings.endYear,
                               s.monthly);
            return run;
        }
        if (first.empty()) first = text.empty() ? std::string("\n") : text;
    }
    // The first line that differs, and what may explain it.
    const std::vector<std::string> given = linesOf(first);
    std::size_t line = 0;
    while (line < given.size() && line < peakLines.size() && given[line] == peakLines[line]) ++line;
    std::string what = std::string(kPeakFile) + ", line " + std::to_string(line + 1) + ": ";
    const std::string field = line < given.size() && line < peakLines.size() && line >= kPeakHeadingLines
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
        if (run.zeroFlows && !zeroFlow)
            what += ", or the run set its zero flows to a typed value: give it with --zero-flow";
    }
    refuse(what);
}

}  // namespace kesp
