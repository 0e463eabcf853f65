// The table of a batch: its columns, the values of a row, and the check that
// names every problem of the table, by row and column, before anything runs.
// Rows are counted as a spreadsheet shows them: the header is row 1, and a row
// is the line of the file on which it begins.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kesp_batch/csv_reader.h"

namespace kesp {

// The columns a table may have, in the order their problems are named.
inline constexpr const char* TABLE_COLUMNS[] = {
    "file",      "first_year", "last_year", "recession_index", "drainage_area_sq_mi", "antecedent_increase",
    "zero_flow", "name"};

// The folder names the batch keeps for its own files beside the rows' folders.
inline constexpr std::string_view BATCH_FILE_PREFIX = "kesp-batch-";

// One run of the table: its answers and where it is read and written.
struct RowValues {
    std::int64_t position = 0;  // among the table's rows, from 0
    std::int64_t row = 0;       // as the table's problems count it (the header is row 1)
    std::string file;           // as the table gives it
    std::string inputs;         // the folder of the daily-values file, station.txt and index.txt: "" or ending in '/'
    std::string fileName;       // the daily-values file's name there: the answer to the first question
    std::int32_t firstYear = 0;
    std::int32_t lastYear = 0;
    std::optional<float> recessionIndex;  // typed; else index.txt
    std::optional<float> drainageArea;    // given; else station.txt
    std::int32_t antecedentIncrease = 0;  // days
    std::optional<float> zeroFlow;        // a flow other than the default for days of zero flow
    std::string name;                     // of the run's folder
};

// The rows of a table one at a time, each checked; the table is never held whole.
class TableReader {
public:
    // `path` as given: the problems name it so, and files are found from its folder.
    explicit TableReader(std::string path);
    TableReader(const TableReader&) = delete;
    TableReader& operator=(const TableReader&) = delete;

    // The problems of the header (or of a table that cannot be read at all).
    const std::vector<std::string>& headerProblems() const { return headerProblems_; }
    // The next row: true, with `problems` added to when it has any (then `row`
    // holds what could be read); false at the end of the table.
    bool next(RowValues& row, std::vector<std::string>& problems);

private:
    std::string problemAt(std::int64_t row, int column, const std::string& what) const;

    std::string path_;
    std::string folder_;  // of the table: "" or ending in '/'
    std::ifstream file_;
    std::unique_ptr<CsvReader> reader_;
    std::vector<int> columnOf_;  // the TABLE_COLUMNS index of each field, or -1
    std::size_t fields_ = 0;
    std::vector<std::string> headerProblems_;
    std::int64_t position_ = 0;
};

// Every problem of the table in the order of its rows, and how many rows it has.
struct TableCheck {
    std::vector<std::string> problems;  // "TABLE, row R, column C: what"
    std::int64_t rows = 0;
};
TableCheck checkTable(const std::string& path);

// Whether a name can be a row's folder: not empty, no '/', no control character,
// not beginning with '.' (nor the batch's own prefix), at most 255 bytes.
bool isPlainFolderName(std::string_view name);

}  // namespace kesp
