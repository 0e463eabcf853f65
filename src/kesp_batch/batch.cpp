/*
 * Each batch has one writer, the calling thread, and a pool of threads that run rows. runBatch
 * reads a row, hands it to Workers under a running sequence number and collects the runs in that
 * same order, so the tables come out alike whichever thread finishes first. One mutex guards the
 * queue, the stop flag and the moment a run is put in its slot. Only the calling thread touches
 * the two GrowingTables, which need no lock among threads and get their final names once the last
 * row is written.
 */
#include "kesp_batch/batch.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "system/files.h"
#include "text/csv.h"
#include "text/diagnostic.h"
#include "text/file_path.h"
#include "text/run_failure.h"
#include "text_reports/period_reports.h"

namespace kesp {

namespace {

// Shard 2 of 8 gives the stem followed by "-2-of-8.csv", so shards that share a folder write
// different tables; a batch in one piece keeps the plain name.
std::string tableFileName(const char* stem, const BatchOptions& o) {
    std::string name = stem;
    if (o.shards > 1) name += "-" + std::to_string(o.shard) + "-of-" + std::to_string(o.shards);
    return name + ".csv";
}

// A table written as the work goes, whole lines at a time, to its partial file,
// which is renamed over the table at the end. The partial file is locked, so that
// two batches cannot write one table.
class GrowingTable {
public:
    // The order matters: the file is opened without being emptied, then locked, and only then cut
    // to nothing. Emptying it before the lock is held would wipe the lines of another batch still
    // at work.
    GrowingTable(std::string path, std::initializer_list<std::string_view> header)
        : path_(std::move(path)), partial_(path_ + ".partial"), csv_(header) {
        if (const int error = sys::openForAppend(partial_, fd_); error != 0)
            throw OutputError(partial_, sys::reasonOf(error));
        if (sys::lockFile(fd_, false) != 0) throw OutputError(partial_, "another kesp-batch is writing it");
        if (const int error = sys::truncateFile(fd_, 0); error != 0) throw OutputError(partial_, sys::reasonOf(error));
        flush();
    }
    GrowingTable(const GrowingTable&) = delete;
    GrowingTable& operator=(const GrowingTable&) = delete;
    ~GrowingTable() {
        if (fd_ >= 0) (void)sys::closeFile(fd_);
    }

    CsvTable& rows() { return csv_; }
    // The lines made since the last flush, in one write.
    void flush() {
        if (const int error = sys::writeAll(fd_, csv_.take()); error != 0)
            throw OutputError(partial_, sys::reasonOf(error));
    }
    // The rename comes while the file is still open and locked, so the lock is held until the
    // table has its final name. If the flush or the rename throws, fd_ is still set and the
    // destructor closes it.
    void finish() {
        flush();
        std::error_code ec;
        std::filesystem::rename(filePath(partial_), filePath(path_), ec);
        if (ec) throw OutputError(path_, ec.message());
        const int fd = fd_;
        // Cleared before the close, so that the destructor does not close the same descriptor
        // again when the close reports an error.
        fd_ = -1;
        if (const int error = sys::closeFile(fd); error != 0) throw OutputError(path_, sys::reasonOf(error));
    }

private:
    std::string path_;
    std::string partial_;
    CsvTable csv_;
    int fd_ = -1;
};

// The cells must follow the header given in runBatch: seven that each row has, then six of
// results. A row that is not ok fills those six with empty cells, so every row has 13.
void addSummaryRow(CsvTable& t, const RowValues& row, const RowResult& r) {
    t.integer(row.row).text(row.name).text(row.file).integer(row.firstYear).integer(row.lastYear);
    t.text(statusText(r.status)).text(printable(r.reason));  // as on standard error: one line
    if (r.status == RowStatus::Ok) {
        t.real(r.drainageArea).real(r.recessionIndex).integer(r.requirement).integer(r.peaks);
        if (r.complete) {
            t.real(r.meanRecharge);
        } else {
            t.empty();  // kespsum.txt gives no results for an incomplete record
        }
        t.yesNo(r.complete);
    } else {
        t.empty().empty().empty().empty().empty().empty();
    }
    t.endRow();
}

// The rows of the batch, in the table's order, one slot each in a window that
// turns round: a row is handed out, run by a thread, and written back in order.
struct Slot {
    // run is empty from hand() until a thread has finished the row; that it holds a value is the
    // signal collect() waits for.
    RowValues row;
    std::optional<RowRun> run;
};

// A ring of slots shared by the writer and the threads. A row keeps its slot, sequence modulo
// window, from hand() to collect(), so no more than window() rows may be handed out and not yet
// collected; one more would overwrite a row in use.
class Workers {
public:
    Workers(unsigned count, std::size_t window, const RowPlace& place) : slots_(window), place_(place) {
        try {
            for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { work(); });
        } catch (...) {
            // The destructor does not run for an object whose constructor throws, and destroying a
            // thread that is not joined ends the process. So when one thread cannot be started,
            // those already running are stopped and joined here.
            stopAll();
            throw;
        }
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    ~Workers() { stopAll(); }

    std::size_t window() const { return slots_.size(); }
    void hand(std::int64_t sequence, RowValues row) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The whole slot is replaced, not just its row: an optional that was moved from still
            // counts as holding a value, and without the fresh nullopt collect() would take the
            // slot's old run for the new row's.
            slots_[index(sequence)] = Slot{std::move(row), std::nullopt};
            queue_.push_back(sequence);
        }
        toWorkers_.notify_one();
    }
    // The row of that sequence number once it is run; its slot is free again.
    Slot collect(std::int64_t sequence) {
        std::unique_lock<std::mutex> lock(mutex_);
        // Any finished row wakes the writer, not just the one it wants, so the condition is tested
        // again at each wake.
        toWriter_.wait(lock, [&] { return slots_[index(sequence)].run.has_value(); });
        return std::move(slots_[index(sequence)]);
    }

private:
    // The rows being run are finished, the others left.
    void stopAll() {
        {
            // Set under the lock, since a thread that has just found nothing to do but is not yet
            // asleep would otherwise miss the notice and never be joined.
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        toWorkers_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    std::size_t index(std::int64_t sequence) const { return static_cast<std::size_t>(sequence) % slots_.size(); }
    void work() {
        for (;;) {
            std::int64_t sequence = 0;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                toWorkers_.wait(lock, [&] { return stop_ || !queue_.empty(); });
                // Tested before the queue is looked at, so a stop leaves queued rows unrun.
                if (stop_) return;
                sequence = queue_.front();
                queue_.pop_front();
            }
            // The slot's row stays put until it is collected, after its run is set.
            RowRun run = runRow(slots_[index(sequence)].row, place_);
            {
                // The run itself is made without the lock, which lets rows run side by side; only
                // storing the result needs it, because collect() reads the same optional.
                std::lock_guard<std::mutex> lock(mutex_);
                slots_[index(sequence)].run = std::move(run);
            }
            toWriter_.notify_one();
        }
    }

    std::vector<Slot> slots_;
    const RowPlace& place_;
    std::mutex mutex_;
    std::condition_variable toWorkers_;
    std::condition_variable toWriter_;
    std::deque<std::int64_t> queue_;
    bool stop_ = false;
    std::vector<std::thread> threads_;  // last: they start once the rest is made
};

}  // namespace

// If anything throws once the threads are started, the locals go in reverse order: Workers first,
// which waits for the rows being run, then the place they refer to, then the tables, which are
// closed without the rename and stay as partial files.
BatchOutcome runBatch(const BatchOptions& options, const RowCallback& finished) {
    BatchOutcome outcome;
    const TableCheck check = checkTable(options.table);
    if (!check.problems.empty()) {
        outcome.problems = check.problems;
        return outcome;
    }
    const std::int64_t k = options.shard - 1;
    const std::int64_t n = options.shards;
    BatchProgress& progress = outcome.progress;
    // Counts the positions from 0 that leave k when divided by n. With 10 rows and 3 shards, k = 0
    // gives (10 + 2) / 3 = 4 rows (0, 3, 6, 9) and k = 1 gives (9 + 2) / 3 = 3 (1, 4, 7).
    progress.total = check.rows > k ? (check.rows - k + n - 1) / n : 0;

    std::string out = options.out.empty() ? std::string(".") : options.out;
    std::error_code ec;
    std::filesystem::create_directories(filePath(out), ec);
    if (ec) throw OutputError(out, ec.message());
    if (!out.ends_with('/')) out += '/';
    outcome.summary = out + tableFileName(SUMMARY_TABLE_NAME, options);
    outcome.waterYears = out + tableFileName(WATER_YEAR_TABLE_NAME, options);
    // Both tables are opened and locked before a thread starts, so a folder that cannot be written
    // stops the batch before any row is run.
    GrowingTable summary(outcome.summary,
                         {"table_row", "name", "file", "first_year", "last_year", "status", "reason",
                          "drainage_area_sq_mi", "recession_index_days_per_log_cycle", "antecedent_requirement_days",
                          "peaks", "mean_recharge_in_per_year", "record_complete"});
    GrowingTable waterYears(outcome.waterYears, {"name", "water_year", "recharge_in"});

    const auto start = std::chrono::steady_clock::now();
    const RowPlace place{out, options.table, options.resume, options.report};
    // hardware_concurrency() may return 0 when the number is not known; one thread is then used.
    const unsigned jobs = options.jobs > 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    // Enough rows in hand that a slow row keeps the other threads busy for a while.
    Workers workers(jobs, 4 * static_cast<std::size_t>(jobs) + 4, place);

    TableReader table(options.table);
    std::vector<std::string> problems;
    // Rows of other shards are read and checked as well, then passed over, so a problem found in
    // any of them ends this shard too.
    const auto nextRow = [&](RowValues& row) {
        while (table.next(row, problems)) {
            if (!problems.empty()) throw RunFailure(options.table + " changed while it was read: " + problems.front());
            if (row.position % n == k) return true;
        }
        return false;
    };
    std::int64_t handed = 0;
    bool tableRead = false;
    // `handed` is the next sequence number to give out and `written` the next to write. With 4
    // jobs the window is 20: the first turn hands out rows 0 to 19 and waits for row 0, and the
    // next turn puts row 20 in the slot row 0 left.
    for (std::int64_t written = 0;; ++written) {
        while (!tableRead && handed - written < static_cast<std::int64_t>(workers.window())) {
            RowValues row;
            if (!nextRow(row)) {
                tableRead = true;
                break;
            }
            workers.hand(handed++, std::move(row));
        }
        // The two can be equal only once the table is read to its end, for the loop above
        // otherwise hands out at least one row.
        if (written == handed) break;
        const Slot slot = workers.collect(written);
        const RowResult& r = slot.run->result;
        addSummaryRow(summary.rows(), slot.row, r);
        summary.flush();
        for (const WaterYearRecharge& w : r.waterYears)
            waterYears.rows()
                .text(slot.row.name)
                .integer(w.year)
                .realUnless(w.recharge, INCOMPLETE_MONTH_VALUE)
                .endRow();
        waterYears.flush();

        ++progress.done;
        if (slot.run->resumed) ++progress.resumed;
        switch (r.status) {
            case RowStatus::Ok: ++progress.ok; break;
            case RowStatus::NoResults: ++progress.noResults; break;
            case RowStatus::Error: ++progress.errors; break;
        }
        progress.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The counts already include this row. What the callback receives refers to `slot`, which
        // lasts only for this turn, so it must copy whatever it wants to keep.
        if (finished) finished(FinishedRow{slot.row, *slot.run}, progress);
    }
    // The summary is renamed last, so once this batch's summary has its final name its water years
    // have theirs too.
    waterYears.finish();
    summary.finish();
    progress.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return outcome;
}

}  // namespace kesp
