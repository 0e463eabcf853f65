/*
 * Converts the text of one daily record into a daily-values file in cfs. importRecord runs it:
 * findStart picks the heading line, findColumns and decideUnit settle what to read, a first pass
 * gathers Rows while the order of the dates is still open, and a second turns them into Days once
 * it is known. The Days are then sorted, thinned to one per date and written out by
 * dailyValuesText. A date or flow that cannot be read throws ImportError, so there is no partial
 * result; lines skipped or replaced are counted in the ImportReport, which reportLines puts into
 * words.
 */
#include "kesp_import/record_import.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>

#include "kesp_import/delimited_text.h"
#include "kesp_import/import_error.h"
#include "record/daily_flow_grid.h"
#include "text/diagnostic.h"
#include "text/numbers.h"

namespace kesp {

namespace {

constexpr std::string_view kDefaultSite = "00000000";

// Maps A to Z alone, whatever the locale, so the bytes of letters outside ASCII stay as they are
// and do not count as letters in isLetter.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool isLetter(char c) { return lower(c) >= 'a' && lower(c) <= 'z'; }

std::string lowered(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = lower(c);
    return result;
}

std::string number(std::int64_t n) { return wholeNumberText(n); }

bool isBlank(std::string_view text) { return text.find_first_not_of(" \t\r") == std::string_view::npos; }

// The column names that mean a date or a flow, best first.
constexpr std::array<std::string_view, 5> kDateWords = {"date", "datetime", "timestamp", "day", "time"};
constexpr std::array<std::string_view, 4> kFlowWords = {"flow", "discharge", "q", "value"};

struct NameMatch {
    std::size_t rank = 0;  // of the word in its list
    std::string units;     // what the name says of its units; empty: nothing
};

// A date column: one of the words, alone or followed by a character that is not a
// letter and anything ("Date (UTC)", "date_time").
std::optional<NameMatch> matchDateName(std::string_view name) {
    const std::string text = lowered(trimmedBlanks(name));
    for (std::size_t rank = 0; rank < kDateWords.size(); ++rank) {
        const std::string_view word = kDateWords[rank];
        // The letter check keeps a longer word from passing for a shorter one: "datetime" fails
        // "date" because of the t after it and matches as itself with rank 1, while "date_time"
        // matches "date" with rank 0.
        if (text.starts_with(word) && (text.size() == word.size() || !isLetter(text[word.size()])))
            return NameMatch{rank, {}};
    }
    return std::nullopt;
}

// A flow column: one of the words, alone or followed by its units, in brackets
// ("flow (m3/s)", "Q [l/s]") or as a unit name after a blank, underscore, hyphen,
// comma or colon ("discharge_cfs").
std::optional<NameMatch> matchFlowName(std::string_view name) {
    const std::string_view trimmed = trimmedBlanks(name);
    const std::string text = lowered(trimmed);
    for (std::size_t rank = 0; rank < kFlowWords.size(); ++rank) {
        const std::string_view word = kFlowWords[rank];
        if (!text.starts_with(word)) continue;
        std::string_view rest = trimmed.substr(word.size());
        const std::size_t units = rest.find_first_not_of(" _-,:");
        // False when the rest follows the word directly. So "q_cfs" gives the units cfs, while
        // "qcfs" is no flow column.
        const bool separated = units != 0;
        rest = units == std::string_view::npos ? std::string_view() : rest.substr(units);
        if (rest.empty()) return NameMatch{rank, {}};
        const char close = rest.front() == '(' ? ')' : rest.front() == '[' ? ']' : '\0';
        // Units in brackets are passed on even when they are unknown, so that decideUnit can
        // report them. Without brackets only a known unit makes a match, and other words after the
        // flow word leave the column out.
        if (close != '\0' && rest.back() == close)
            return NameMatch{rank, std::string(trimmedBlanks(rest.substr(1, rest.size() - 2)))};
        if (separated && flowUnitNamed(rest)) return NameMatch{rank, std::string(rest)};
    }
    return std::nullopt;
}

// Indexes into a record's fields, counted from 0. They are not tied to the length of a record, so
// they are compared with its number of fields before use.
struct Columns {
    std::size_t date = 0;
    std::size_t flow = 0;
    std::optional<std::size_t> site;  // the agency file's
    std::string flowName;
    std::string units;  // what the flow column's name says of its units
};

// The column named `name` by an option, in any letter case.
std::size_t namedColumn(const TextRecord& header, const std::string& name, std::string_view option,
                        std::string_view file) {
    for (std::size_t i = 0; i < header.fields.size(); ++i)
        if (lowered(trimmedBlanks(header.fields[i])) == lowered(trimmedBlanks(name))) return i;
    throw ImportError(file, header.line,
                      "no column is named " + kesp::quoted(name) + " (" + std::string(option) + "); the header is " +
                          kesp::quoted(header.written));
}

// The column whose name matches best; an error when none does, or two equally.
template <typename Match>
std::size_t foundColumn(const TextRecord& header, Match match, std::string_view what, std::string_view option,
                        std::string_view file) {
    // Keeps the lowest rank and notes whether a second column shares it. A tie is forgotten when a
    // better rank turns up: with Time, time and Date, ranks 4, 4 and 0, the tie of the first two
    // is cleared and Date wins; with two date columns of rank 0 it stands.
    std::optional<std::size_t> best;
    std::size_t bestRank = 0;
    bool tie = false;
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        const auto found = match(header.fields[i]);
        if (!found) continue;
        if (best && found->rank == bestRank) tie = true;
        if (!best || found->rank < bestRank) {
            best = i;
            bestRank = found->rank;
            tie = false;
        }
    }
    if (!best)
        throw ImportError(file, header.line,
                          "the header " + kesp::quoted(header.written) + " has no " + std::string(what) +
                              " column: name it with " + std::string(option));
    if (tie)
        throw ImportError(file, header.line,
                          "the header " + kesp::quoted(header.written) + " has more than one " + std::string(what) +
                              " column: name one with " + std::string(option));
    return *best;
}

Columns findColumns(const TextRecord& header, bool agency, const ImportSettings& settings, std::string_view file) {
    Columns columns;
    // The values below follow the order of the struct: date 2, flow 3, site 1. The names in the
    // heading play no part in choosing the columns unless an option gives one.
    if (agency) {
        // As kesp reads it: agency, site, date, flow.
        columns = {2, 3, 1, {}, {}};
    }
    if (settings.dateColumn) {
        columns.date = namedColumn(header, *settings.dateColumn, "--date-column", file);
    } else if (!agency) {
        columns.date = foundColumn(header, matchDateName, "date", "--date-column", file);
    }
    if (settings.flowColumn) {
        columns.flow = namedColumn(header, *settings.flowColumn, "--flow-column", file);
    } else if (!agency) {
        columns.flow = foundColumn(header, matchFlowName, "flow", "--flow-column", file);
    }
    if (columns.flow < header.fields.size()) {
        columns.flowName = header.fields[columns.flow];
        if (const auto match = matchFlowName(columns.flowName)) columns.units = match->units;
    }
    if (columns.date == columns.flow)
        throw ImportError(file, header.line, "the date and the flow are to be read from the same column");
    return columns;
}

// The format line of an agency file, after its heading: fields such as 5s, 15s, 20d, 14n.
bool isFormatLine(const TextRecord& record) {
    // A field counts when digits come first and only letters follow, such as 15s. An empty field
    // fails, having no letter, and so does a date such as 2000-01-01 with its hyphens, which keeps
    // a first line of data from being dropped.
    return std::all_of(record.fields.begin(), record.fields.end(), [](const std::string& field) {
        const std::string_view f = trimmedBlanks(field);
        const std::size_t letters = f.find_first_not_of("0123456789");
        return letters > 0 && letters != std::string_view::npos &&
               std::all_of(f.begin() + static_cast<std::ptrdiff_t>(letters), f.end(), isLetter);
    });
}

// Where the records begin: the agency file's heading line, or the header row of
// a delimited table.
struct Start {
    bool agency = false;
    std::size_t offset = 0;
    std::int64_t line = 0;
    std::string_view text;  // its line
};

// An "agency" heading wins over an ordinary header above it, so the first candidate is only
// remembered and the scan goes on, to the end of the input for a delimited table. Blank lines and
// # comments count in the line numbers but cannot be the header.
Start findStart(std::string_view input, std::string_view file) {
    std::optional<Start> header;
    std::size_t at = 0;
    for (std::int64_t number = 1; at < input.size(); ++number) {
        const std::size_t end = std::min(input.find('\n', at), input.size());
        std::string_view text = input.substr(at, end - at);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        // As kesp finds it: the first line that begins with "agency".
        if (text.starts_with("agency") && text.find('\t') != std::string_view::npos) return {true, at, number, text};
        if (!header && !isBlank(text) && !trimmedBlanks(text).starts_with('#')) header = Start{false, at, number, text};
        at = end + 1;
    }
    if (!header) throw ImportError(file, 0, "the file is empty (it holds no line but blank lines and # comments)");
    return *header;
}

// A line of data as read, before the order of its date is known.
struct Row {
    std::int64_t line = 0;
    // A view, not a copy: its text has to last until the second pass, which quotes it in errors.
    std::string_view written;
    std::string dateCell;
    WrittenDate date;
    std::string flowCell;
};

// A date with what its line gives for the flow.
struct Day {
    CalendarDate date{};
    bool hasFlow = false;
    std::string text;  // the flow in cfs, or the kind of day without one
};

std::string lineQuote(const Row& row) { return ": the line is " + kesp::quoted(row.written); }

DateOrder decideDateOrder(const std::vector<Row>& rows, const DateOrderEvidence& evidence, std::string_view file) {
    // Finds a row by binary search, which works because rows are gathered in the order of their
    // lines. The line must belong to one of them; importRecord gives the evidence and the rows the
    // same line numbers.
    auto rowOn = [&rows](std::int64_t line) -> const Row& {
        return *std::lower_bound(rows.begin(), rows.end(), line,
                                 [](const Row& row, std::int64_t l) { return row.line < l; });
    };
    switch (evidence.finding()) {
        case DateOrderEvidence::Finding::Settled: return evidence.order();
        case DateOrderEvidence::Finding::Ambiguous: {
            const Row& row = rowOn(evidence.openLine());
            throw ImportError(file, row.line,
                              "the date " + kesp::quoted(row.dateCell) +
                                  " may be day first (DD/MM/YYYY) or month first (MM/DD/YYYY), and no date of "
                                  "the file has a day above 12 to tell: give --date-format DMY or --date-format MDY");
        }
        case DateOrderEvidence::Finding::Conflicting: {
            const Row& dayFirst = rowOn(evidence.dayFirstLine());
            const Row& monthFirst = rowOn(evidence.monthFirstLine());
            throw ImportError(file, std::max(dayFirst.line, monthFirst.line),
                              "the dates are written both day first (line " + number(dayFirst.line) + ", " +
                                  kesp::quoted(dayFirst.dateCell) + ") and month first (line " +
                                  number(monthFirst.line) + ", " + kesp::quoted(monthFirst.dateCell) +
                                  "): give --date-format DMY or --date-format MDY");
        }
    }
    return DateOrder::DayFirst;
}

// Settles the unit in a fixed order: --units, the name of the flow column, then cfs for an agency
// file. Units that are named but unknown are an error even in an agency file, because taking them
// as cfs would give wrong flows with no sign of it.
FlowUnit decideUnit(const Columns& columns, bool agency, const ImportSettings& settings, std::string_view file,
                    std::int64_t headerLine, std::vector<std::string>& warnings) {
    const std::optional<FlowUnit> named = columns.units.empty() ? std::nullopt : flowUnitNamed(columns.units);
    if (settings.unit) {
        if (named && *named != *settings.unit)
            warnings.push_back("warning: the flow column " + kesp::quoted(columns.flowName) + " says " +
                               std::string(unitText(*named)) + "; its flows are taken as " +
                               std::string(unitText(*settings.unit)) + ", as --units says");
        return *settings.unit;
    }
    if (named) return *named;
    // Only text from brackets gets here, as matchFlowName passes on other units only when they are
    // known. With --units given, the function has already returned and such a name is accepted.
    if (!columns.units.empty())
        throw ImportError(file, headerLine,
                          "the flow column " + kesp::quoted(columns.flowName) +
                              " is in units kesp-import does not know: give --units cfs, m3/s or l/s");
    if (agency) return FlowUnit::Cfs;  // as kesp reads it
    throw ImportError(
        file, headerLine,
        "the flow column " + kesp::quoted(columns.flowName) + " does not say its units: give --units cfs, m3/s or l/s");
}

// The file name as a comment line shows it: no line ends or other control characters.
std::string shownName(std::string_view name) {
    std::string shown(name);
    // A line break in the name would end the comment line and leave the rest to be read as data.
    // The cast matters where char is signed: the bytes of UTF-8 letters would be negative there
    // and turn into question marks.
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return shown;
}

std::string dailyValuesText(const std::vector<Day>& days, std::string_view site, std::string_view fileName) {
    std::string text;
    text.reserve(160 + days.size() * (site.size() + 24));
    text += "# daily values imported by ";
    text += IMPORT_VERSION;
    text += "\n# from the file ";
    text += shownName(fileName);
    text += "\n# flows in cubic feet per second (cfs)\n";
    // findStart would take this heading for an agency file's, and the positions fit findColumns:
    // site in field 1, date in 2, flow in 3. The second line passes isFormatLine.
    text += "agency_cd\tsite_no\tdatetime\tflow_cfs\tflow_cd\n5s\t15s\t10d\t14n\t10s\n";
    for (const Day& day : days) {
        text += "XX\t";
        text += site;
        text += '\t';
        text += isoText(day.date);
        text += '\t';
        if (day.hasFlow) text += day.text;
        // The code field, empty: a line that ended after the flow's tab would end
        // kesp's record there.
        text += "\t\n";
    }
    return text;
}

}  // namespace

bool isKespSite(std::string_view site) {
    return !site.empty() && site.size() <= 15 && std::all_of(site.begin(), site.end(), [](char c) {
        return isLetter(c) || isDigit(c) || c == '_' || c == '.';
    });
}

ImportedRecord importRecord(std::string_view input, std::string_view fileName, const ImportSettings& settings) {
    // Left in place, the mark would keep the first line from beginning with "agency", or its first
    // column from matching "date".
    if (input.starts_with("\xEF\xBB\xBF")) input.remove_prefix(3);  // the byte-order mark some programs write
    const Start start = findStart(input, fileName);
    char delimiter = '\t';
    if (!start.agency) {
        const auto detected = settings.delimiter ? settings.delimiter : detectDelimiter(start.text);
        if (!detected)
            throw ImportError(fileName, start.line,
                              "the header " + kesp::quoted(start.text) +
                                  " has one column; a date column and a flow column are needed, apart "
                                  "by commas, semicolons or tabs");
        delimiter = *detected;
    } else if (settings.delimiter && *settings.delimiter != '\t') {
        throw ImportError(fileName, start.line,
                          "an agency daily-values file is separated by tabs, not as --delimiter says");
    }
    // The reader starts at the heading, past any lines above it, and is given that line's number
    // so that errors count from the top of the file. The first record is therefore the header.
    RecordReader reader(input.substr(start.offset), delimiter, !start.agency, fileName, start.line);
    TextRecord record;
    reader.next(record);
    const Columns columns = findColumns(record, start.agency, settings, fileName);

    ImportedRecord result;
    ImportReport& report = result.report;
    const FlowUnit unit = decideUnit(columns, start.agency, settings, fileName, start.line, report.warnings);

    // The lines of data, their dates as written and the order they settle.
    std::vector<Row> rows;
    // A date such as 01/02/2000 leaves day and month open, but a later 13/02/2000 can settle it,
    // so no date is turned into a calendar date until the last line has been read.
    DateOrderEvidence evidence;
    std::optional<std::string> site = settings.site;
    std::optional<std::string> agencySite;
    bool first = true;
    while (reader.next(record)) {
        // Tested on the record straight after the heading and on no other, so a data line further
        // down is never taken for a format line.
        const bool formatLine = first && start.agency && isFormatLine(record);
        first = false;
        if (formatLine || isBlank(record.written) || trimmedBlanks(record.written).starts_with('#')) continue;
        // A row of delimiters alone, such as ;;;, is not blank as written but holds nothing, and
        // is skipped rather than failing on its date.
        if (std::all_of(record.fields.begin(), record.fields.end(), [](const std::string& f) { return isBlank(f); }))
            continue;
        Row row;
        row.line = record.line;
        row.written = record.written;
        // A row may be shorter than the header. A missing cell is treated as an empty one, for the
        // date and for the flow.
        row.dateCell = columns.date < record.fields.size() ? record.fields[columns.date] : std::string();
        if (columns.flow < record.fields.size()) row.flowCell = record.fields[columns.flow];
        const auto date = readWrittenDate(row.dateCell);
        if (!date)
            throw ImportError(fileName, row.line,
                              "the date " + kesp::quoted(row.dateCell) + " cannot be read" + lineQuote(row));
        row.date = *date;
        evidence.add(row.date, row.line);
        if (columns.site) {
            const std::string_view field =
                columns.site < record.fields.size() ? trimmedBlanks(record.fields[*columns.site]) : "";
            // The first data line sets the site. Its form matters only without --name, since it is
            // then the one written. A second site is an error even with --name, because two
            // records would be mixed under the same dates.
            if (!agencySite) {
                agencySite = std::string(field);
                if (!site && !isKespSite(field))
                    throw ImportError(fileName, row.line,
                                      "the site number " + kesp::quoted(field) +
                                          " is not one word of at most 15 letters, digits, points or "
                                          "underscores, as kesp reads it: give one with --name");
            } else if (field != *agencySite) {
                throw ImportError(fileName, row.line,
                                  "a second site number, " + kesp::quoted(field) + " after " +
                                      kesp::quoted(*agencySite) + ": the file is to hold the record of one site");
            }
        }
        rows.push_back(std::move(row));
    }
    if (rows.empty()) throw ImportError(fileName, 0, "the file holds no line of data after its header");
    const DateOrder order =
        settings.dateOrder == DateOrder::Detect ? decideDateOrder(rows, evidence, fileName) : settings.dateOrder;

    // The days in kesp's years, their flows in cfs.
    std::vector<Day> days;
    days.reserve(rows.size());
    const bool decimalComma = delimiter == ';';
    for (const Row& row : rows) {
        // A date readable as written may still not exist in the chosen order: 13/02/2000 taken
        // month first would need a month 13.
        const auto date = calendarDate(row.date, order);
        if (!date)
            throw ImportError(fileName, row.line,
                              "the date " + kesp::quoted(row.dateCell) + " cannot be read" + lineQuote(row));
        // Tested before the flow is read, so an unreadable flow on such a line does not stop the
        // import. Lines are counted here, repeated dates included.
        if (date->year < FIRST_GRID_YEAR || date->year > LAST_GRID_YEAR) {
            report.outsideYears.add(*date);
            continue;
        }
        FlowCell flow = readFlowCell(row.flowCell, unit, decimalComma);
        if (flow.kind == FlowCell::Kind::Unreadable)
            throw ImportError(
                fileName, row.line,
                "the flow " + kesp::quoted(trimmedBlanks(row.flowCell)) + " is " + flow.text + lineQuote(row));
        days.push_back({*date, flow.kind == FlowCell::Kind::Flow, std::move(flow.text)});
    }
    if (days.empty())
        throw ImportError(fileName, 0,
                          "no line of the file is dated within " + number(FIRST_GRID_YEAR) + " to " +
                              number(LAST_GRID_YEAR) + ", the years kesp reads");

    // Calendar order, each date once: the later line of a date kept.
    std::stable_sort(days.begin(), days.end(), [](const Day& a, const Day& b) { return a.date < b.date; });
    // The sort is stable, so lines of one date stay in file order and each replaces the one
    // before. Flows of 10, 12 and 11 on one date leave 11 and add two duplicates; a last line
    // without a flow replaces an earlier flow as well.
    std::vector<Day> kept;
    kept.reserve(days.size());
    for (Day& day : days) {
        if (!kept.empty() && kept.back().date == day.date) {
            report.duplicates.add(day.date);
            kept.back() = std::move(day);
        } else {
            kept.push_back(std::move(day));
        }
    }
    std::map<std::string, std::int64_t> kindCounts;
    std::vector<std::string> kindOrder;  // as first met in calendar order
    for (const Day& day : kept) {
        if (day.hasFlow) continue;
        report.noFlow.add(day.date);
        // A new kind starts at 0 in the map, so it enters kindOrder on its first day only. Lines
        // replaced as duplicates are already gone and do not count.
        if (kindCounts[day.text]++ == 0) kindOrder.push_back(day.text);
    }
    for (const std::string& kind : kindOrder) report.noFlowKinds.emplace_back(kind, kindCounts[kind]);
    // Most frequent first. The stable sort leaves equal counts in the order of their first day:
    // Eqp 2, Ice 5, NA 2 becomes Ice 5, Eqp 2, NA 2.
    std::stable_sort(report.noFlowKinds.begin(), report.noFlowKinds.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });

    result.days = static_cast<std::int64_t>(kept.size());
    result.first = kept.front().date;
    result.last = kept.back().date;
    // The site given with --name goes first, then the agency file's own, then the zeros.
    result.text = dailyValuesText(kept, site ? *site : agencySite ? *agencySite : std::string(kDefaultSite), fileName);
    return result;
}

std::string extentText(const ImportedRecord& record) {
    // The count is of dates written, with or without a flow, not of the span: three dates from
    // 2000-01-01 to 2000-01-10 are 3 days.
    return number(record.days) + (record.days == 1 ? " day, " : " days, ") + isoText(record.first) + " to " +
           isoText(record.last);
}

std::vector<std::string> reportLines(const ImportReport& report) {
    std::vector<std::string> lines;
    auto counted = [](std::int64_t count, std::string_view one, std::string_view many) {
        return number(count) + " " + std::string(count == 1 ? one : many);
    };
    if (report.noFlow.count > 0) {
        std::string line = counted(report.noFlow.count, "day", "days") + " without a flow: ";
        for (std::size_t i = 0; i < report.noFlowKinds.size(); ++i) {
            if (i > 0) line += ", ";
            line += report.noFlowKinds[i].first + " " + number(report.noFlowKinds[i].second);
        }
        lines.push_back(line + "; first " + isoText(report.noFlow.first));
    }
    if (report.duplicates.count > 0)
        lines.push_back(counted(report.duplicates.count, "duplicate date", "duplicate dates") +
                        ": the later line kept; first " + isoText(report.duplicates.first));
    if (report.outsideYears.count > 0)
        lines.push_back("warning: " + counted(report.outsideYears.count, "line", "lines") + " dated outside " +
                        number(FIRST_GRID_YEAR) + "-" + number(LAST_GRID_YEAR) +
                        ", the years kesp reads, skipped; first " + isoText(report.outsideYears.first));
    lines.insert(lines.end(), report.warnings.begin(), report.warnings.end());
    return lines;
}

}  // namespace kesp
