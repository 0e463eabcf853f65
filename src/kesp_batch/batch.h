// A batch: the rows of a table run on many threads, and their results gathered in
// two tables, DIR/kesp-batch-summary.csv (a row per table row) and
// DIR/kesp-batch-water-years.csv (a row per water year of each row that is ok).
//
// The table is checked whole first: with any problem nothing runs and nothing is
// written. Then it is read again as the work goes: a bounded queue of rows feeds
// the threads, and the finished rows are put back in table order within a bounded
// window, so that memory is bounded by the threads and not by the rows. The
// tables are written as the rows finish, a whole line at a time, to
// NAME.csv.partial, which is renamed over NAME.csv at the end: a batch that is
// killed keeps the lines of the rows it finished.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kesp_batch/row_run.h"
#include "kesp_batch/table.h"

namespace kesp {

struct BatchOptions {
    std::string table;
    std::string out = "kesp-batch";
    unsigned jobs = 0;        // threads; 0: the machine's processors
    std::int64_t shard = 1;   // K of --shard K/N
    std::int64_t shards = 1;  // N
    bool resume = false;
    bool report = false;
};

inline constexpr const char* SUMMARY_TABLE_NAME = "kesp-batch-summary";
inline constexpr const char* WATER_YEAR_TABLE_NAME = "kesp-batch-water-years";

struct BatchProgress {
    std::int64_t done = 0;   // rows finished, in table order
    std::int64_t total = 0;  // rows of the batch (of its shard)
    std::int64_t ok = 0;
    std::int64_t noResults = 0;
    std::int64_t errors = 0;
    std::int64_t resumed = 0;  // of the finished ones, taken from their stamps
    double seconds = 0;        // since the rows began
    std::int64_t failed() const { return noResults + errors; }
};

struct FinishedRow {
    const RowValues& row;
    const RowRun& run;
};

// Called on the calling thread after each row, in table order.
using RowCallback = std::function<void(const FinishedRow&, const BatchProgress&)>;

struct BatchOutcome {
    std::vector<std::string> problems;  // of the table; when any, nothing ran
    BatchProgress progress;
    std::string summary;  // the paths of the two tables
    std::string waterYears;
};

// Runs the batch. A failure to write the tables is an OutputError; a table that
// changed between its check and its rows, a RunFailure.
BatchOutcome runBatch(const BatchOptions& options, const RowCallback& finished = {});

}  // namespace kesp
