/*
 * Reads a batch table row by row into RowValues and checks the whole of it before use. The
 * TableReader constructor maps the header's columns to known ones, and next uses that map to
 * place, trim and check each row's cells. Problems are gathered as texts instead of thrown, so one
 * pass can tell the user about many. checkTable drives a reader to the end and adds what no single
 * row can show: two rows that would write into the same folder.
 */
#include "kesp_batch/table.h"

#include <algorithm>
#include <charconv>
#include <functional>

#include "analysis/run_settings.h"
#include "record/daily_flow_grid.h"
#include "record/day_series.h"
#include "station/antecedent.h"
#include "text/diagnostic.h"
#include "text/input_file.h"
#include "text/numbers.h"
#include "text/run_failure.h"

namespace kesp {

namespace {

// The values index TABLE_COLUMNS, kRequired and the cells of a row, so their order must be that of
// TABLE_COLUMNS. The assertion below compares only the counts and would not notice two columns
// swapped.
enum Column { kFile, kFirstYear, kLastYear, kRecessionIndex, kDrainageArea, kIncrease, kZeroFlow, kName, kColumns };
static_assert(std::size(TABLE_COLUMNS) == kColumns);

constexpr bool kRequired[kColumns] = {true, true, true, false, false, false, false, false};

// Strips spaces and tabs at both ends only, so " a b " gives "a b". The result is a view into the
// argument and must not outlive its text.
std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Accepts an optional minus sign and digits, nothing else: "5.0", "+5" and a number too large for
// 32 bits all give nothing.
std::optional<std::int32_t> wholeNumber(std::string_view text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Keeps the slash, so a file name can be appended directly: "in/batch.csv" gives "in/", and a bare
// "batch.csv" gives "", the current folder.
std::string folderOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string columnList() {
    std::string list;
    for (const char* name : TABLE_COLUMNS) (list += list.empty() ? "" : ", ") += name;
    return list;
}

}  // namespace

bool isPlainFolderName(std::string_view name) {
    // The leading dot rules out "." and ".." along with hidden names. The size is counted in
    // bytes, not characters.
    if (name.empty() || name.size() > 255 || name.front() == '.' || name.starts_with(BATCH_FILE_PREFIX)) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters without the cast; with it, UTF-8 names are accepted.
        const auto u = static_cast<unsigned char>(c);
        return c == '/' || u < 0x20 || u == 0x7f;
    });
}

TableReader::TableReader(std::string path) : path_(std::move(path)), folder_(folderOf(path_)) {
    try {
        file_ = openInputFile(path_, MissingInput::LeaveAlone);
    } catch (const RunFailure& e) {
        // reader_ stays null here, as it does after the resets below, and next then returns false
        // at once. Unknown, repeated or missing columns leave it in place, so the rows are still
        // read and their problems told as well.
        headerProblems_.push_back(e.message());
        return;
    }
    reader_ = std::make_unique<CsvReader>(file_);
    std::vector<std::string> header;
    std::string problem;
    switch (reader_->next(header, problem)) {
        case CsvReader::Got::End:
            headerProblems_.push_back(path_ + ": the table is empty: its first row must name the columns");
            reader_.reset();
            return;
        case CsvReader::Got::Malformed:
            headerProblems_.push_back(problemAt(reader_->line(), -1, problem));
            reader_.reset();
            return;
        case CsvReader::Got::Record: break;
    }
    fields_ = header.size();
    bool seen[kColumns] = {};
    for (const std::string& field : header) {
        const std::string_view name = trimmed(field);
        const auto* known = std::find(std::begin(TABLE_COLUMNS), std::end(TABLE_COLUMNS), name);
        const int column = known == std::end(TABLE_COLUMNS) ? -1 : static_cast<int>(known - std::begin(TABLE_COLUMNS));
        if (column < 0) {
            headerProblems_.push_back(problemAt(
                reader_->line(), -1, "unknown column " + quoted(name) + " (the columns are " + columnList() + ")"));
        } else if (seen[column]) {
            headerProblems_.push_back(problemAt(reader_->line(), -1, "the column " + quoted(name) + " is there twice"));
        }
        // One entry for each header field, -1 where its cells are to be ignored. A header of name,
        // file, note gives 7, 0, -1 if note is unknown. Of a repeated column the first one counts,
        // which is why seen is set only after this line.
        columnOf_.push_back(column >= 0 && !seen[column] ? column : -1);
        if (column >= 0) seen[column] = true;
    }
    for (int column = 0; column < kColumns; ++column)
        if (kRequired[column] && !seen[column])
            headerProblems_.push_back(problemAt(
                reader_->line(), -1, "no column " + quoted(TABLE_COLUMNS[column]) + ", which every table needs"));
}

std::string TableReader::problemAt(std::int64_t row, int column, const std::string& what) const {
    return path_ + ", row " + std::to_string(row) +
           (column >= 0 ? ", column " + std::string(TABLE_COLUMNS[column]) : "") + ": " + what;
}

// Returns false only when no row is left. A row with problems still returns true, and its problems
// are appended without clearing those already there, so the caller empties the list between rows.
bool TableReader::next(RowValues& row, std::vector<std::string>& problems) {
    if (!reader_) return false;
    std::vector<std::string> fields;
    std::string problem;
    const CsvReader::Got got = reader_->next(fields, problem);
    if (got == CsvReader::Got::End) return false;
    // Starting from a fresh row keeps values of the previous one out of it; after the early
    // returns below, its name is empty and checkTable leaves it out of the comparison of names.
    row = RowValues{};
    row.position = position_++;
    row.row = reader_->line();
    const auto bad = [&](int column, const std::string& what) { problems.push_back(problemAt(row.row, column, what)); };
    if (got == CsvReader::Got::Malformed) {
        bad(-1, problem);
        return true;
    }
    if (fields.size() != fields_) {
        bad(-1, std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields") + ", but the header has " +
                    std::to_string(fields_));
        return true;
    }
    // Views into fields, indexed by Column; a column that the header lacks stays empty, just like
    // an empty cell.
    std::string_view cell[kColumns];
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (columnOf_[i] >= 0) cell[columnOf_[i]] = trimmed(fields[i]);
    // An empty cell of a required column; a missing column is the header's problem.
    const auto required = [&](int column, const std::string& what) {
        if (std::find(columnOf_.begin(), columnOf_.end(), column) != columnOf_.end())
            bad(column, "empty: every row needs " + what);
    };

    // The daily-values file: its folder holds station.txt and index.txt too.
    row.file = std::string(cell[kFile]);
    if (row.file.empty()) {
        required(kFile, "its daily-values file");
    } else {
        // A relative path is taken from the table's folder, not the current one. For the table
        // "in/batch.csv", the file "q/a.txt" becomes "in/q/a.txt", with inputs "in/q/" and
        // fileName "a.txt".
        const std::string path = row.file.front() == '/' ? row.file : folder_ + row.file;
        row.inputs = folderOf(path);
        row.fileName = path.substr(row.inputs.size());
        if (row.fileName.empty()) {
            bad(kFile, quoted(row.file) + " names a folder, not a file");
        } else if (row.fileName.size() > STREAMFLOW_NAME_LENGTH) {
            bad(kFile, "the file's name " + quoted(row.fileName) + " is longer than " +
                           std::to_string(STREAMFLOW_NAME_LENGTH) + " characters, all that kesp reads of a name");
        } else if (trimmed(row.fileName).empty()) {
            bad(kFile, "the file's name is blank");
        }
    }

    // Stores the value only when it is in range, and says whether it did, so that the two years
    // are compared below only when both are good.
    const auto year = [&](int column, std::int32_t& value) {
        const std::string_view text = cell[column];
        if (text.empty()) {
            required(column, column == kFirstYear ? "its first year" : "its last year");
            return false;
        }
        const auto number = wholeNumber(text);
        if (!number) {
            bad(column, quoted(text) + " is not a whole number");
            return false;
        }
        if (*number < FIRST_GRID_YEAR || *number > LAST_GRID_YEAR) {
            bad(column, std::string(text) + " is outside " + std::to_string(FIRST_GRID_YEAR) + "-" +
                            std::to_string(LAST_GRID_YEAR));
            return false;
        }
        value = *number;
        return true;
    };
    const bool first = year(kFirstYear, row.firstYear);
    const bool last = year(kLastYear, row.lastYear);
    if (first && last && row.lastYear < row.firstYear)
        bad(kLastYear, std::to_string(row.lastYear) + " is before the first year, " + std::to_string(row.firstYear));

    // An empty cell and an unreadable one both give nothing, but only the second adds a problem.
    const auto real = [&](int column) -> std::optional<float> {
        const std::string_view text = cell[column];
        if (text.empty()) return std::nullopt;
        const auto number = parseFreeFormReal(text);
        if (!number) bad(column, quoted(text) + " is not a number");
        return number;
    };
    row.recessionIndex = real(kRecessionIndex);
    row.drainageArea = real(kDrainageArea);
    if (const std::string_view text = cell[kIncrease]; !text.empty()) {
        const auto number = wholeNumber(text);
        if (!number) {
            bad(kIncrease, quoted(text) + " is not a whole number");
        } else if (*number < 0 || *number > LARGEST_REQUIREMENT_INCREASE) {
            bad(kIncrease, std::string(text) + " is outside 0-" + std::to_string(LARGEST_REQUIREMENT_INCREASE));
        } else {
            row.antecedentIncrease = *number;
        }
    }
    if (const auto zeroFlow = real(kZeroFlow)) {
        if (!isUsableZeroFlow(*zeroFlow))
            bad(kZeroFlow, std::string(cell[kZeroFlow]) + " is not greater than zero");
        else if (*zeroFlow != DEFAULT_ZERO_FLOW)
            row.zeroFlow = zeroFlow;
    }

    // The run's folder: its name, or the file's name without its extension.
    if (!cell[kName].empty()) {
        row.name = std::string(cell[kName]);
        if (!isPlainFolderName(row.name)) {
            bad(kName, quoted(row.name) +
                           " is not a plain folder name (no \"/\", no control characters, not "
                           "beginning with \".\" or \"" +
                           std::string(BATCH_FILE_PREFIX) + "\")");
            row.name.clear();
        }
    } else if (!row.fileName.empty()) {
        const std::size_t dot = row.fileName.rfind('.');
        // Only the last extension goes: "a.b.txt" gives "a.b". A name whose only dot comes first
        // is kept whole, and the check below then refuses it.
        row.name = dot == std::string::npos || dot == 0 ? row.fileName : row.fileName.substr(0, dot);
        if (!isPlainFolderName(row.name)) {
            bad(kName, "the file's name gives the folder name " + quoted(row.name) +
                           ", which is not a plain folder name: give the row a name");
            // The bad name has been told already; clearing it keeps checkTable from reporting it a
            // second time as a duplicate.
            row.name.clear();
        }
    }
    return true;
}

// Problems of the header come first, then those of the rows in row order. The row count includes
// rows with problems but not the header.
TableCheck checkTable(const std::string& path) {
    TableReader reader(path);
    TableCheck check;
    check.problems = reader.headerProblems();
    struct Problem {
        std::int64_t row;
        std::string text;
    };
    std::vector<Problem> found;
    // The names as they come, to find two rows of one folder: one text holds them all.
    struct Name {
        // The place in names is kept as an offset, since a view would dangle when the growing
        // string moves its text. The hash makes most comparisons in the sort a single integer
        // test.
        std::size_t hash;
        std::size_t offset;
        std::size_t length;
        std::int64_t row;
    };
    std::string names;
    std::vector<Name> seen;
    RowValues row;
    std::vector<std::string> problems;
    while (reader.next(row, problems)) {
        ++check.rows;
        for (std::string& text : problems) found.push_back({row.row, std::move(text)});
        problems.clear();
        if (row.name.empty()) continue;  // none, or named among the problems
        // The offset is the length of names before this name is appended.
        seen.push_back({std::hash<std::string_view>{}(row.name), names.size(), row.name.size(), row.row});
        names += row.name;
    }
    // Sorted so that one name's rows follow each other, the first row first.
    const auto text = [&](const Name& n) { return std::string_view(names).substr(n.offset, n.length); };
    std::sort(seen.begin(), seen.end(), [&](const Name& a, const Name& b) {
        if (a.hash != b.hash) return a.hash < b.hash;
        // Different names can share a hash, so the text decides next; otherwise the rows of one
        // name might not end up side by side.
        if (const int order = text(a).compare(text(b)); order != 0) return order < 0;
        return a.row < b.row;
    });
    // first marks the earliest row of the current name, and each later one is reported against it:
    // if rows 4, 7 and 9 share a name, 7 and 9 are both told that it is row 4's.
    for (std::size_t i = 0, first = 0; i < seen.size(); ++i) {
        if (i == 0 || seen[i].hash != seen[first].hash || text(seen[i]) != text(seen[first])) {
            first = i;
            continue;
        }
        found.push_back({seen[i].row, path + ", row " + std::to_string(seen[i].row) +
                                          ", column name: the folder name " + quoted(text(seen[i])) + " is row " +
                                          std::to_string(seen[first].row) + "'s too: give one of them another name"});
    }
    // Stable, so a row's problems stay in the order they were found, with a duplicate name, added
    // last, after the others.
    std::stable_sort(found.begin(), found.end(), [](const Problem& a, const Problem& b) { return a.row < b.row; });
    for (Problem& p : found) check.problems.push_back(std::move(p.text));
    return check;
}

}  // namespace kesp
