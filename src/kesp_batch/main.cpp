// kesp-batch: kesp run over a table of stations, on many threads, with one table
// of results.
//
//   kesp-batch TABLE [--out DIR] [--jobs N] [--shard K/N] [--resume] [--report]
#include <charconv>
#include <chrono>
#include <iostream>
#include <string>
#include <string_view>

#include "kesp_batch/batch.h"
#include "system/process.h"
#include "text/diagnostic.h"
#include "text/run_failure.h"

namespace {

constexpr const char* kProgram = "kesp-batch";
// The same line opens kHelp, so a change to the options has to be made in both.
constexpr const char* kUsage = "usage: kesp-batch TABLE [--out DIR] [--jobs N] [--shard K/N] [--resume] [--report]";
constexpr unsigned kMostJobs = 256;

const char* const kHelp = R"(usage: kesp-batch TABLE [--out DIR] [--jobs N] [--shard K/N] [--resume] [--report]

Runs kesp once for each row of TABLE, a CSV file with a header row, without a
dialogue: each row gives the answers. Columns:
  file                 the daily-values file, a path from the table's folder
                       (station.txt and index.txt are read beside it); required
  first_year           the period of interest, 1891 to 2040; required
  last_year
  recession_index      days per log cycle; else the file's line in index.txt
  drainage_area_sq_mi  square miles; else the file's line in station.txt
  antecedent_increase  days added to the default requirement, 0 to 3 (default 0)
  zero_flow            cfs for days of zero flow, above zero (default 0.01)
  name                 the run's folder (default: the file's name without its
                       extension)
The table is checked whole first: a problem in it is named by row and column
and nothing runs.

Each row's folder DIR/NAME holds the five result files of kesp, console.txt,
and kesp-batch-stamp.txt, written last. DIR/kesp-batch-summary.csv has a row
per table row, in table order (its status: ok, no results or error, and why);
DIR/kesp-batch-water-years.csv the recharge of each water year. Both grow as
the rows finish (in NAME.csv.partial) and are put in place whole at the end.

Options:
  --out DIR    where the results go (default: kesp-batch)
  --jobs N     threads (default: the machine's processors)
  --shard K/N  only the rows whose position (from 0) modulo N is K-1; the
               tables are then kesp-batch-summary-K-of-N.csv and so on
  --resume     keep the rows whose folder holds a finished run of the same
               inputs; run the others
  --report     also write kesp-report's tables and page in each folder
  --help       this text
  --version    the version

Exit status: 0 when every row is ok, 1 when a row has no results or an error
(each named on standard error), 2 for a problem of the table, a wrong
argument, or a table that cannot be written.
)";

// Returns the exit status, so that main can report a wrong argument and leave in one statement.
int usage(const std::string& problem) {
    std::cerr << kesp::diagnosticLine(kProgram, problem) << kUsage << "\n";
    return 2;
}

// True only when the whole text is one number that fits T. "8x" is refused because the parse stops
// before the end, and so are an empty text, a leading space or plus sign, a number too large, and
// "-1" for an unsigned T. `value` may have been changed even when the answer is false, as "8x"
// leaves 8 in it.
template <typename T>
bool wholeNumber(std::string_view text, T& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// One decimal, with a point whatever the locale: 12.34 gives "12.3".
std::string decimal(double value) {
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 1).ptr;
    return std::string(digits, end);
}

// Rounded to the nearest unit, for seconds of 0 or more. The unit changes late, so that a small
// count is not too coarse: 99 s stays "99 s", 100 s is (100 + 30) / 60 = "2 min", 5999 s is "100
// min" and 6000 s is (6000 + 1800) / 3600 = "2 h".
std::string duration(double seconds) {
    const auto whole = static_cast<long long>(seconds + 0.5);
    if (whole < 100) return std::to_string(whole) + " s";
    if (whole < 6000) return std::to_string((whole + 30) / 60) + " min";
    return std::to_string((whole + 1800) / 3600) + " h";
}

// What stands on standard error: a line updated in place when it is a terminal,
// above it the rows that failed and what the runs said on the side.
class Display {
public:
    explicit Display(bool terminal) : terminal_(terminal) {}

    // The row's messages are gathered and written in one go through say(), which clears the
    // progress line first; then that line is drawn again below them. Without a terminal only the
    // messages are written.
    void row(const kesp::FinishedRow& f, const kesp::BatchProgress& p) {
        std::string lines;
        for (const std::string& note : f.run.notes) lines += kesp::diagnosticLine(kProgram, f.row.name + ": " + note);
        const kesp::RowResult& r = f.run.result;
        if (r.status != kesp::RowStatus::Ok)
            lines += kesp::diagnosticLine(kProgram, f.row.name + ": " + kesp::statusText(r.status) + ": " + r.reason);
        if (!r.hint.empty()) lines += kesp::diagnosticLine(kProgram, f.row.name + ": hint: " + r.hint);
        if (!lines.empty()) say(lines);
        if (!terminal_) return;
        const auto now = std::chrono::steady_clock::now();
        // At most ten redraws a second, with two exceptions: after the last row, so that the final
        // count is shown, and after say() has cleared the line, so that it comes back at once.
        if (shown_ && now - drawn_ < std::chrono::milliseconds(100) && p.done < p.total) return;
        drawn_ = now;
        std::string text = std::string(kProgram) + ": " + std::to_string(p.done) + " of " + std::to_string(p.total) +
                           " rows, " + std::to_string(p.failed()) + " failed";
        // Guards the division. With 20 of 100 rows done in 10 s the rate is 2 rows/s, and the 80
        // left take 80 / 2 = "40 s".
        if (p.seconds > 0) {
            const double rate = static_cast<double>(p.done) / p.seconds;
            text += ", " + decimal(rate) + " rows/s";
            if (rate > 0 && p.done < p.total)
                text += ", " + duration(static_cast<double>(p.total - p.done) / rate) + " left";
        }
        // The carriage return goes back to the start of the line, and the escape sequence erases
        // what a longer text before it left on the right. No line end follows, so the next text
        // lands on the same line.
        std::cerr << "\r" << text << "\x1b[K" << std::flush;
        shown_ = true;
    }

    // Writes lasting lines where the progress line stood. Without a terminal shown_ stays false,
    // so no control characters get into a redirected log.
    void say(const std::string& lines) {
        std::cerr << (shown_ ? "\r\x1b[K" : "") << lines << std::flush;
        shown_ = false;
    }

    // The time is given only on a terminal; elsewhere the closing line depends on nothing but the
    // counts and the path of the summary.
    void end(const kesp::BatchOutcome& o) {
        const kesp::BatchProgress& p = o.progress;
        std::string line = std::to_string(p.done) + (p.done == 1 ? " row" : " rows");
        if (p.resumed > 0) line += " (" + std::to_string(p.resumed) + " kept from finished runs)";
        if (terminal_) line += " in " + decimal(p.seconds) + " s";
        line += ": " + std::to_string(p.ok) + " ok, " + std::to_string(p.noResults) + " no results, " +
                std::to_string(p.errors) + (p.errors == 1 ? " error" : " errors") + "; summary in " + o.summary;
        say(kesp::diagnosticLine(kProgram, line));
    }

private:
    bool terminal_;
    // True while a progress line stands on the terminal with the cursor at its end; whatever is
    // written next has to clear or overwrite it.
    bool shown_ = false;
    // Read only when shown_ is true, and so not before the first drawing has set it.
    std::chrono::steady_clock::time_point drawn_;
};

}  // namespace

// Arguments are taken in order and the first wrong one ends the program, so --help or --version
// takes effect only if nothing before it was refused. No row runs until all of them are read.
int main(int argc, char** argv) {
    kesp::useUtf8Arguments(argc, argv);
    kesp::prepareProcess();
    kesp::BatchOptions options;
    bool tableGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the argument after the option and moves `i` onto it, so that the loop does not
        // read it again as an option or a table. False when the option is the last argument.
        const auto value = [&](std::string_view& text) {
            if (i + 1 == argc) return false;
            text = argv[++i];
            return true;
        };
        std::string_view text;
        if (arg == "--help" || arg == "-h") {
            std::cout << kHelp;
            // Flushed here so that a failure to write, such as a full disk, shows in the exit
            // status.
            return std::cout.flush() ? 0 : 2;
        }
        if (arg == "--version") {
            std::cout << kProgram << " " KESP_VERSION "\n";
            return std::cout.flush() ? 0 : 2;
        }
        if (arg == "--resume") {
            options.resume = true;
        } else if (arg == "--report") {
            options.report = true;
        } else if (arg == "--out") {
            if (!value(text) || text.empty()) return usage("--out needs a folder");
            options.out = std::string(text);
        } else if (arg == "--jobs") {
            if (!value(text)) return usage("--jobs needs a number of threads");
            // 0 is refused although BatchOptions allows it: there it means the machine's
            // processors, which is what leaving the option out gives.
            if (!wholeNumber(text, options.jobs) || options.jobs < 1 || options.jobs > kMostJobs)
                return usage("--jobs takes a number of threads from 1 to " + std::to_string(kMostJobs) + ", not " +
                             kesp::quoted(text));
        } else if (arg == "--shard") {
            if (!value(text)) return usage("--shard needs K/N");
            const std::size_t slash = text.find('/');
            // "2/8" gives shard 2 of 8. The text is split at the first slash, so "1/2/3" is
            // refused: "2/3" is not a whole number.
            if (slash == std::string_view::npos || !wholeNumber(text.substr(0, slash), options.shard) ||
                !wholeNumber(text.substr(slash + 1), options.shards) || options.shards < 1 || options.shard < 1 ||
                options.shard > options.shards)
                return usage("--shard takes K/N, two whole numbers with 1 <= K <= N, not " + kesp::quoted(text));
        } else if (arg.starts_with("-") && arg != "-") {
            return usage("unknown option " + kesp::quoted(arg));
        } else if (!tableGiven) {
            // A lone "-" gets here too, since the test for options lets it through as the name of
            // a table.
            options.table = std::string(arg);
            tableGiven = true;
        } else {
            return usage("one table at most, not " + kesp::quoted(arg) + " too");
        }
    }
    if (!tableGiven) return usage("no table given");

    Display display(kesp::isTerminal(2));
    try {
        // runBatch calls back on this same thread, so Display needs no lock.
        const kesp::BatchOutcome outcome = kesp::runBatch(
            options, [&](const kesp::FinishedRow& f, const kesp::BatchProgress& p) { display.row(f, p); });
        // Problems of the table come back in the outcome and not as an exception. Nothing ran, so
        // end() and its counts are passed over.
        if (!outcome.problems.empty()) {
            std::string lines;
            for (const std::string& problem : outcome.problems) lines += kesp::diagnosticLine(kProgram, problem);
            const std::size_t count = outcome.problems.size();
            lines += kesp::diagnosticLine(kProgram, std::to_string(count) + (count == 1 ? " problem" : " problems") +
                                                        " in the table: nothing was run");
            display.say(lines);
            return 2;
        }
        display.end(outcome);
        return outcome.progress.failed() > 0 ? 1 : 0;
    } catch (const kesp::RunFailure& e) {
        // Each handler reports through say(), because a progress line may still stand where the
        // message has to go.
        display.say(kesp::diagnosticLine(kProgram, e.message()));
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base class, which would otherwise take it and print
        // the library's own text.
        display.say(kesp::diagnosticLine(kProgram, "out of memory"));
    } catch (const std::exception& e) {
        display.say(kesp::diagnosticLine(kProgram, e.what()));
    }
    // Reached only after one of the handlers. A batch that broke off thus ends with 2, apart from
    // the 1 of a batch that ran to its end with failed rows.
    return 2;
}
