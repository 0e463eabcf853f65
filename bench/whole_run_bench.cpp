// Speed of kesp on a 120-year record (43,830 days with data, thousands of peaks):
//   PlainLineRead  reads the daily-values file line by line and nothing else;
//   WholeRun       a whole run in process: dialogue, reading, analysis, the five files;
//   PlainLineReadProcess and WholeRunProcess: the same as programs of their own
//                  (the baseline program and kesp with the answers on its input),
//                  in a directory on disk and in one in memory (tmpfs);
//   ReadRecord     the daily-values file read into the grid, nothing else;
//   Analysis       the day flags, peaks and recharge on the series alone;
//   PeakReport     the peak-by-peak file of that analysis, written to memory.
// Prints the ratios of a whole run to the plain line read at the end, and in
// process also the median ratio of pairs of the two taken one after the other.
// Then, where ../shared/bench/floor.c is beside the project, the whole run against
// that floor of its work (built here with the C compiler), on frbroad.txt
// 1901-1999 (where ../shared/data has it) and on the 120-year record: both as
// programs, each in a directory of its own in memory, in interleaved pairs. Last,
// kesp-report on frbroad.txt 1901-1999 against the kesp run it reports, the same way.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <vector>
#include <memory>
#include <sstream>
#include <streambuf>

#include "system/console_output.h"
#include "analysis/antecedent_flags.h"
#include "analysis/peaks.h"
#include "analysis/recharge.h"
#include "dialogue/driver.h"
#include "kesp_index/page.h"
#include "kesp_index/study.h"
#include "kesp_index/tables.h"
#include "record/daily_values.h"
#include "text_reports/peak_report.h"

namespace fs = std::filesystem;

namespace {

using kesp::DiscardOutput;

struct Example {
    fs::path dir;
    std::string answers;
};

const Example& example() {
    static const Example made = [] {
        Example e;
        e.dir = fs::temp_directory_path() / "kesp-bench";
        fs::remove_all(e.dir);
        fs::create_directories(e.dir);
        std::string command = "'" KESP_EXAMPLE_GENERATOR "' '" + e.dir.string() + "' 1900 2020";
        if (std::system(command.c_str()) != 0) {
            std::cerr << "cannot write the benchmark record\n";
            std::exit(1);
        }
        std::ifstream answers(e.dir / "answers.txt");
        std::ostringstream text;
        text << answers.rdbuf();
        e.answers = text.str();
        return e;
    }();
    return made;
}

// One plain line-by-line read of the record.
std::size_t plainLineRead(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    std::size_t lines = 0;
    while (std::getline(in, line)) ++lines;
    return lines;
}

// One whole run in process, in the example's directory; its summary line is removed.
bool wholeRun(const Example& e, std::ostream& nowhere) {
    std::istringstream answers(e.answers);
    const int status = kesp::runProgram(answers, nowhere, std::cerr);
    fs::remove("kespsum.txt");
    return status == 0;
}

void PlainLineRead(benchmark::State& state) {
    const fs::path file = example().dir / "Indian.txt";
    for (auto _ : state) benchmark::DoNotOptimize(plainLineRead(file));
}

void WholeRun(benchmark::State& state) {
    const Example& e = example();
    const fs::path previous = fs::current_path();
    fs::current_path(e.dir);
    DiscardOutput discard;
    std::ostream nowhere(&discard);
    for (auto _ : state) {
        if (!wholeRun(e, nowhere)) state.SkipWithError("the run failed");
    }
    fs::current_path(previous);
}

// Runs a program with `input` on its standard input and its output discarded.
int runProcess(const std::vector<std::string>& arguments, const fs::path& input, const fs::path& directory) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const fs::path previous = fs::current_path();
    fs::current_path(directory);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    fs::current_path(previous);
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

// Where the programs run: the example's directory on the disk of the temporary
// directory, or a copy of it in memory (tmpfs), where replacing a file costs no
// disk work. Empty when the machine has no /dev/shm.
fs::path runDirectory(bool inMemory) {
    if (!inMemory) return example().dir;
    static const fs::path copy = [] {
        const fs::path dir = "/dev/shm/kesp-bench";
        std::error_code ec;
        if (!fs::is_directory("/dev/shm", ec)) return fs::path();
        fs::remove_all(dir, ec);
        fs::copy(example().dir, dir, ec);
        return ec ? fs::path() : dir;
    }();
    return copy;
}

void PlainLineReadProcess(benchmark::State& state, bool inMemory) {
    const fs::path dir = runDirectory(inMemory);
    if (dir.empty()) state.SkipWithError("no /dev/shm");
    for (auto _ : state) {
        if (runProcess({KESP_LINE_READ, (dir / "Indian.txt").string()}, "/dev/null", dir) != 0)
            state.SkipWithError("the line read failed");
    }
}

void WholeRunProcess(benchmark::State& state, bool inMemory) {
    const fs::path dir = runDirectory(inMemory);
    if (dir.empty()) state.SkipWithError("no /dev/shm");
    for (auto _ : state) {
        if (runProcess({KESP_BINARY}, dir / "answers.txt", dir) != 0) state.SkipWithError("the run failed");
        fs::remove(dir / "kespsum.txt");
    }
}

void ReadRecord(benchmark::State& state) {
    const Example& e = example();
    auto grid = std::make_unique<kesp::DailyFlowGrid>();
    for (auto _ : state) {
        std::ifstream file(e.dir / "Indian.txt", std::ios::binary);
        kesp::LineSource lines = kesp::LineSource::ofFile(file, "Indian.txt");
        const kesp::RecordReading reading = kesp::readDailyValues(lines, *grid);
        benchmark::DoNotOptimize(reading);
    }
}

// kesp-index on the 120-year record: the record read, its recession segments found
// and fitted, the estimate, and its two tables and page made in memory. Linear in
// the days of the record; a fraction of a second.
void IndexStudy(benchmark::State& state) {
    const Example& e = example();
    auto grid = std::make_unique<kesp::DailyFlowGrid>();
    for (auto _ : state) {
        const kesp::RecordReading reading =
            kesp::readDailyValuesFile((e.dir / "Indian.txt").string(), *grid, kesp::MissingInput::LeaveAlone);
        const kesp::IndexStudy study =
            kesp::studyRecord("Indian.txt", kesp::flowRecordOfPeriod(*grid, reading.years.first, reading.years.last),
                              kesp::SegmentRules(), 55.4f, "");
        const std::string files = kesp::segmentsCsv(study) + kesp::summaryCsv(study) + kesp::indexPage(study);
        benchmark::DoNotOptimize(files);
    }
}

// The example's series of 1901 to 2020, zero flows made 0.01 cfs, ready for the analysis.
struct ExampleSeries {
    std::unique_ptr<kesp::DailyFlowGrid> grid = std::make_unique<kesp::DailyFlowGrid>();
    std::unique_ptr<kesp::DaySeries> series = std::make_unique<kesp::DaySeries>();
    std::unique_ptr<kesp::PeakTable> peaks = std::make_unique<kesp::PeakTable>();

    ExampleSeries() {
        std::ifstream file(example().dir / "Indian.txt", std::ios::binary);
        kesp::LineSource lines(file, "Indian.txt");
        kesp::readDailyValues(lines, *grid);
        kesp::buildDaySeries(*grid, 1901, 2020, *series);
        for (int i = 1; i <= series->count; ++i)
            if (series->flow[i] == 0.0f) series->flow[i] = 0.01f;
    }
    // The day flags, the peaks and their recharge.
    void analyse() {
        kesp::markAntecedentRecession(*series, 3);
        std::int32_t firstAfter = 0;
        kesp::locateFirstRecession(*series, *peaks, firstAfter);
        kesp::locatePeaks(*series, 45.2f, 9, firstAfter, *peaks);
        kesp::computePeakRecharge(*series, 45.2f, 55.4f, *peaks);
    }
};

void Analysis(benchmark::State& state) {
    ExampleSeries e;
    for (auto _ : state) {
        e.analyse();
        benchmark::DoNotOptimize(e.peaks->totalRecharge);
    }
    state.counters["days"] = e.series->count;
    state.counters["peaks"] = e.peaks->peakCount;
}

// The peak-by-peak file of that analysis, written to memory.
void PeakReport(benchmark::State& state) {
    ExampleSeries e;
    e.analyse();
    kesp::RunSettings settings;
    settings.recessionIndex = 45.2f;
    for (auto _ : state) {
        DiscardOutput discard;
        std::ostream out(&discard);
        kesp::writePeakReport(out, settings, *e.peaks, *e.series);
    }
}

// The fastest repetition, next to the median: the machine's noise only ever adds time.
double fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

BENCHMARK(PlainLineRead)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(WholeRun)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(PlainLineReadProcess, disk, false)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(WholeRunProcess, disk, false)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(PlainLineReadProcess, memory, true)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(WholeRunProcess, memory, true)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(ReadRecord)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(IndexStudy)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(Analysis)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(PeakReport)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

// Keeps the times of every benchmark for the ratios: the median and the fastest of
// its repetitions where there are some, else the time of its one run for both.
class Recorder : public benchmark::ConsoleReporter {
public:
    struct Times {
        double median = 0;
        double fastest = 0;
    };
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            Times& t = times[run.run_name.function_name];
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                t.median = run.GetAdjustedRealTime();
            } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min") {
                t.fastest = run.GetAdjustedRealTime();
            } else if (run.run_type == Run::RT_Iteration && t.median == 0) {
                t.median = t.fastest = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, Times> times;
};

// The median, over many pairs of a plain line read and a whole run taken one right
// after the other, of the ratio of the two: a spell of a slower or faster machine
// falls on both halves of a pair alike.
double pairedRatio(int pairs) {
    const Example& e = example();
    const fs::path previous = fs::current_path();
    fs::current_path(e.dir);
    DiscardOutput discard;
    std::ostream nowhere(&discard);
    const fs::path file = e.dir / "Indian.txt";
    using Clock = std::chrono::steady_clock;
    std::vector<double> ratios;
    for (int i = 0; i < pairs + 3; ++i) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(plainLineRead(file));
        const auto middle = Clock::now();
        if (!wholeRun(e, nowhere)) return 0;
        const auto end = Clock::now();
        if (i >= 3) ratios.push_back(std::chrono::duration<double>(end - middle) / (middle - start));  // 3 to warm up
    }
    fs::current_path(previous);
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    return ratios[ratios.size() / 2];
}

// The whole run against the floor of its work: a program that reads the answers
// and the record as kesp must, parses every line into a grid, reads station.txt and
// index.txt and writes kesp's console and files of kesp's sizes the way kesp does
// (hidden files renamed over the reports, the summary line added), computing
// nothing. Both run as programs in directories of their own in memory, in pairs
// taken one right after the other, in turns A B and B A; the summary file is
// emptied before each run so that neither grows.
struct FloorCase {
    std::string label;
    std::string name;  // of its directories
    fs::path source;   // the directory with the record, station.txt, index.txt
    std::string record;
    std::string answers;
};

fs::path buildFloor() {
    const fs::path source = KESP_FLOOR_SOURCE;
    std::error_code ec;
    if (!fs::exists(source, ec)) return {};
    const fs::path program = fs::temp_directory_path() / "kesp-bench-floor";
    const std::string command = "cc -O2 -static -o '" + program.string() + "' '" + source.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return {};
    return program;
}

double timedRun(const std::vector<std::string>& arguments, const fs::path& dir) {
    std::ofstream(dir / "kespsum.txt", std::ios::trunc);
    const auto start = std::chrono::steady_clock::now();
    if (runProcess(arguments, dir / "answers.txt", dir) != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The median ratio of the pairs, its quartiles and range, and the median times.
void printPairs(const std::string& what, const std::vector<double>& ratios, const std::vector<double>& aTimes,
                const std::vector<double>& bTimes) {
    const auto at = [](std::vector<double> v, double q) {
        std::sort(v.begin(), v.end());
        return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
    };
    std::cout << what << " = " << at(ratios, 0.5) << " (median of " << ratios.size() << " pairs; quartiles "
              << at(ratios, 0.25) << " to " << at(ratios, 0.75) << ", range " << at(ratios, 0.0) << " to "
              << at(ratios, 1.0) << "); medians " << at(aTimes, 0.5) * 1e3 << " ms against " << at(bTimes, 0.5) * 1e3
              << " ms\n";
}

void compareWithFloor(const fs::path& floor, const FloorCase& c, int pairs) {
    const fs::path base = fs::path("/dev/shm") / ("kesp-bench-" + c.name);
    const fs::path kespDir = base / "kesp", floorDir = base / "floor";
    std::error_code ec;
    fs::remove_all(base, ec);
    for (const fs::path& dir : {kespDir, floorDir}) {
        fs::create_directories(dir, ec);
        for (const char* name : {"station.txt", "index.txt"}) fs::copy_file(c.source / name, dir / name, ec);
        fs::copy_file(c.source / c.record, dir / c.record, ec);
        std::ofstream(dir / "answers.txt") << c.answers;
    }
    if (ec) {
        std::cout << c.label << ": no directory in memory (/dev/shm): the comparison with the floor is skipped\n";
        return;
    }
    const std::vector<std::string> kesp = {KESP_BINARY};
    if (timedRun(kesp, kespDir) < 0) {
        std::cout << c.label << ": the run failed\n";
        return;
    }
    // The floor writes reports of the sizes kesp wrote.
    std::vector<std::string> floorRun = {floor.string(), "rename"};
    for (const char* report : {"kesppek.txt", "kespmon.txt", "kespqrt.txt", "kespWY.txt"})
        floorRun.push_back(std::to_string(fs::file_size(kespDir / report)));
    std::vector<double> ratios, kespTimes, floorTimes;
    for (int i = 0; i < pairs + 5; ++i) {  // 5 to warm up
        double k = 0, f = 0;
        if (i % 2 == 0) {
            k = timedRun(kesp, kespDir);
            f = timedRun(floorRun, floorDir);
        } else {
            f = timedRun(floorRun, floorDir);
            k = timedRun(kesp, kespDir);
        }
        if (k <= 0 || f <= 0) {
            std::cout << c.label << ": a run failed\n";
            return;
        }
        if (i < 5) continue;
        ratios.push_back(k / f);
        kespTimes.push_back(k);
        floorTimes.push_back(f);
    }
    printPairs(c.label + ", as programs in memory: kesp / floor", ratios, kespTimes, floorTimes);
    fs::remove_all(base, ec);
}

void compareWithFloor() {
    const fs::path floor = buildFloor();
    if (floor.empty()) {
        std::cout << "the floor program (" KESP_FLOOR_SOURCE
                     ") is not there or does not build: its comparison is "
                     "skipped\n";
        return;
    }
    std::vector<FloorCase> cases;
    const fs::path data = KESP_SHARED_DATA;
    std::error_code ec;
    if (fs::exists(data / "frbroad.txt", ec))
        cases.push_back(
            {"frbroad.txt 1901-1999", "frbroad", data, "frbroad.txt", "frbroad.txt\n1901\n1999\ny\ny\ny\n\n"});
    else
        std::cout << "no " << (data / "frbroad.txt").string() << ": its comparison with the floor is skipped\n";
    cases.push_back({"120-year record", "example", example().dir, "Indian.txt", example().answers});
    for (const FloorCase& c : cases) compareWithFloor(floor, c, 201);
    fs::remove(floor, ec);
}

// kesp-report against the kesp run it reports, on frbroad.txt 1901-1999: kesp in a
// directory of its own, kesp-report in a copy of it with that run's results, both
// in memory, in pairs taken in turns as above.
void compareReportWithRun(int pairs) {
    const fs::path data = KESP_SHARED_DATA;
    std::error_code ec;
    if (!fs::exists(data / "frbroad.txt", ec)) {
        std::cout << "no " << (data / "frbroad.txt").string() << ": kesp-report's comparison with kesp is skipped\n";
        return;
    }
    const fs::path base = "/dev/shm/kesp-bench-report";
    const fs::path kespDir = base / "kesp", reportDir = base / "report";
    fs::remove_all(base, ec);
    fs::create_directories(kespDir, ec);
    for (const char* name : {"station.txt", "index.txt", "frbroad.txt"}) fs::copy_file(data / name, kespDir / name, ec);
    std::ofstream(kespDir / "answers.txt") << "frbroad.txt\n1901\n1999\ny\ny\ny\n\n";
    const std::vector<std::string> kesp = {KESP_BINARY}, report = {KESP_REPORT_BINARY};
    if (ec || timedRun(kesp, kespDir) < 0) {
        std::cout << "kesp-report's comparison with kesp: no run directory in memory, or the run failed\n";
        return;
    }
    fs::copy(kespDir, reportDir, ec);
    auto timedReport = [&] {
        const auto start = std::chrono::steady_clock::now();
        if (runProcess(report, "/dev/null", reportDir) != 0) return -1.0;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> ratios, reportTimes, kespTimes;
    for (int i = 0; i < pairs + 5; ++i) {
        double r = 0, k = 0;
        if (i % 2 == 0) {
            r = timedReport();
            k = timedRun(kesp, kespDir);
        } else {
            k = timedRun(kesp, kespDir);
            r = timedReport();
        }
        if (r <= 0 || k <= 0) {
            std::cout << "kesp-report's comparison with kesp: a run failed\n";
            return;
        }
        if (i < 5) continue;
        ratios.push_back(r / k);
        reportTimes.push_back(r);
        kespTimes.push_back(k);
    }
    printPairs("frbroad.txt 1901-1999, as programs in memory: kesp-report / kesp", ratios, reportTimes, kespTimes);
    fs::remove_all(base, ec);
}

}  // namespace

int main(int argc, char** argv) {
    // By default each benchmark is repeated, with the repetitions of all of them
    // interleaved in random order, so that a slower or faster spell of the machine
    // falls on the whole run and the line read alike; the ratios are those of the
    // medians and of the fastest repetitions.
    // Flags given on the command line come after these and win.
    std::vector<char*> arguments(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=15";
    char minimumTime[] = "--benchmark_min_time=0.1";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    arguments.insert(arguments.begin() + 1, {repetitions, minimumTime, interleaving, aggregates});
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    example();
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    auto ratio = [&](const char* whole, const char* plain, const char* label) {
        auto w = recorder.times.find(whole);
        auto p = recorder.times.find(plain);
        if (w != recorder.times.end() && p != recorder.times.end())
            std::cout << label << ": whole run / plain line read = " << w->second.median / p->second.median
                      << " (medians), " << w->second.fastest / p->second.fastest << " (fastest repetitions)\n";
    };
    ratio("WholeRun", "PlainLineRead", "in process");
    if (recorder.times.count("WholeRun") != 0 && recorder.times.count("PlainLineRead") != 0)
        std::cout << "in process, paired: whole run / plain line read = " << pairedRatio(201)
                  << " (median of 201 pairs taken one right after the other)\n";
    ratio("WholeRunProcess/disk", "PlainLineReadProcess/disk", "as programs, run directory on disk");
    ratio("WholeRunProcess/memory", "PlainLineReadProcess/memory", "as programs, run directory in memory (tmpfs)");
    compareWithFloor();
    compareReportWithRun(101);
    std::error_code ec;
    if (!runDirectory(true).empty()) fs::remove_all(runDirectory(true), ec);
    fs::remove_all(example().dir);
    benchmark::Shutdown();
    return 0;
}
