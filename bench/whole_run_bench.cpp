// Speed of kesp on a 120-year record (43,830 days with data, thousands of peaks):
//   PlainLineRead  reads the daily-values file line by line and nothing else;
//   WholeRun       a whole run in process: dialogue, reading, analysis, the five files;
//   Analysis       the day flags, peaks and recharge on the series alone.
// Prints the ratio of a whole run to the plain line read at the end.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <streambuf>

#include "../fuzz/discard.h"
#include "analysis/antecedent_flags.h"
#include "analysis/peaks.h"
#include "analysis/recharge.h"
#include "driver/driver.h"
#include "record/daily_values.h"

namespace fs = std::filesystem;

namespace {

using kesp::Discard;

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

void PlainLineRead(benchmark::State& state) {
    const fs::path file = example().dir / "Indian.txt";
    for (auto _ : state) {
        std::ifstream in(file, std::ios::binary);
        std::string line;
        std::size_t lines = 0;
        while (std::getline(in, line)) ++lines;
        benchmark::DoNotOptimize(lines);
    }
}

void WholeRun(benchmark::State& state) {
    const Example& e = example();
    const fs::path previous = fs::current_path();
    fs::current_path(e.dir);
    Discard discard;
    std::ostream nowhere(&discard);
    for (auto _ : state) {
        std::istringstream answers(e.answers);
        int status = kesp::runProgram(answers, nowhere, std::cerr);
        if (status != 0) state.SkipWithError("the run failed");
        fs::remove("kespsum.txt");
    }
    fs::current_path(previous);
}

void Analysis(benchmark::State& state) {
    const Example& e = example();
    auto grid = std::make_unique<kesp::DailyFlowGrid>();
    auto series = std::make_unique<kesp::DaySeries>();
    Discard discard;
    std::ostream nowhere(&discard);
    std::istringstream none;
    kesp::LineSource source(none, "none");
    kesp::Console console{source, nowhere};
    std::ifstream file(e.dir / "Indian.txt", std::ios::binary);
    kesp::LineSource lines(file, "Indian.txt");
    kesp::RecordYears years;
    kesp::readDailyValues(console, lines, *grid, years);
    kesp::buildDaySeries(console, *grid, 1901, 2020, *series);
    for (int i = 1; i <= series->count; ++i)
        if (series->flow[i] == 0.0f) series->flow[i] = 0.01f;
    auto peaks = std::make_unique<kesp::PeakTable>();
    for (auto _ : state) {
        kesp::markAntecedentRecession(console, *series, 3);
        std::int32_t firstAfter = 0;
        kesp::locateFirstRecession(console, *series, *peaks, firstAfter);
        kesp::locatePeaks(console, *series, 45.2f, 9, firstAfter, *peaks);
        kesp::computePeakRecharge(*series, 45.2f, 55.4f, *peaks);
        benchmark::DoNotOptimize(peaks->totalRecharge);
    }
    state.counters["days"] = series->count;
    state.counters["peaks"] = peaks->peakCount;
}

BENCHMARK(PlainLineRead)->Unit(benchmark::kMillisecond);
BENCHMARK(WholeRun)->Unit(benchmark::kMillisecond);
BENCHMARK(Analysis)->Unit(benchmark::kMillisecond);

// Keeps the mean time of every benchmark for the ratio.
class Recorder : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration) times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    example();
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    auto plain = recorder.times.find("PlainLineRead");
    auto whole = recorder.times.find("WholeRun");
    if (plain != recorder.times.end() && whole != recorder.times.end())
        std::cout << "whole run / plain line read = " << whole->second / plain->second << "\n";
    fs::remove_all(example().dir);
    benchmark::Shutdown();
    return 0;
}
