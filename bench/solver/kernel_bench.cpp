// The sweeps on the real fields: the reference, the fast kernel on the path
// and wave length this build chooses here, the same kernel as a native
// build compiles it, and a streaming probe that moves the sixteen
// field-streams a sweep must move, so the fast kernel's fraction of the
// memory limit is visible. Then every path this processor runs, at waves
// of 4 and at the chosen length, timed in turn in one process against the
// AVX2 path at waves of 4; last, what a sweep costs in a call of the
// rehearsal's length against one in a long call.
#include "run/driver.h"
#include "solver/grid_fields.h"
#include "solver/relax_sweeps.h"
#include "solver/relax_sweeps_paths.h"
#include "platform/output_handle.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace relax19::bench::native {
void relaxSweepsInWaves(const std::int32_t& iterationCount, float& gosa, int waveLength);
void relaxSweeps(const std::int32_t& iterationCount, float& gosa) {
    relaxSweepsInWaves(iterationCount, gosa, chosenWaveLength());
}
}

namespace {

using namespace relax19::bench;

// Names the path and the wave length measured.
std::string fastName() {
    return std::string("fast/") + chosenSweepsPath().name + "/waves_of_" + std::to_string(chosenWaveLength());
}

constexpr double interiorPoints = 254.0 * 126.0 * 126.0;
// Thirteen fields read, nextSolution written with its write-allocate,
// solution written back.
constexpr double bytesPerPoint = 16.0 * sizeof(float);

void setCounters(::benchmark::State& state, double sweeps) {
    state.counters["MFLOPS"] =
        ::benchmark::Counter(sweeps * interiorPoints * flopsPerPoint * 1e-6, ::benchmark::Counter::kIsRate);
    state.counters["GB/s"] =
        ::benchmark::Counter(sweeps * interiorPoints * bytesPerPoint * 1e-9, ::benchmark::Counter::kIsRate);
}

// Several sweeps a call, as the measured run makes them (thousands a
// call), so that a kernel can carry work from one sweep into the next.
constexpr std::int32_t sweepsPerCall = 8;

template <void (*Sweeps)(const std::int32_t&, float&)>
void sweepBenchmark(::benchmark::State& state) {
    setUpProblem();
    float gosa = 0.0f;
    double sweeps = 0;
    for (auto _ : state) {
        Sweeps(sweepsPerCall, gosa);
        ::benchmark::DoNotOptimize(gosa);
        sweeps += sweepsPerCall;
    }
    setCounters(state, sweeps);
}

// The fast kernel's floor: as many rows a call as sweepsPerCall sweeps
// hold, each row computed from operands that stay in the cache.
void inCacheFloor(::benchmark::State& state) {
    setUpProblem();
    const std::int32_t rows = sweepsPerCall * 126 * 126;
    float gosa = 0.0f;
    double sweeps = 0;
    for (auto _ : state) {
        chosenSweepsPath().rowsInCache(rows, gosa);
        ::benchmark::DoNotOptimize(gosa);
        sweeps += sweepsPerCall;
    }
    setCounters(state, sweeps);
}

// The memory traffic of a sweep without its arithmetic: per interior
// point, thirteen loads, a store to a field not read (with its
// write-allocate), and a store back into one that was read.
void streamingProbe(::benchmark::State& state) {
    setUpProblem();
    GridFields& f = gridFields;
    const float* inputs[13] = {f.coeff[0], f.coeff[1], f.coeff[2], f.coeff[3], f.coeff[4], f.coeff[5], f.coeff[6],
                               f.coeff[7], f.coeff[8], f.coeff[9], f.solution, f.source, f.mask};
    double sweeps = 0;
    for (auto _ : state) {
        for (int k = 2; k <= 127; ++k)
            for (int j = 2; j <= 127; ++j) {
                const std::size_t p = at(2, j, k);
                float* next = f.nextSolution + p;
                float* back = f.solution + p;
                for (int i = 0; i < 254; ++i) {
                    float sum = 0.0f;
                    for (const float* input : inputs) sum += input[p + i];
                    next[i] = sum;
                    back[i] = sum * 0.0f + inputs[10][p + i];
                }
            }
        ::benchmark::ClobberMemory();
        sweeps += 1;
    }
    setCounters(state, sweeps);
}

BENCHMARK(sweepBenchmark<relaxSweepsReference>)->Name("reference")->Unit(::benchmark::kMillisecond)->MinTime(2.0)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(sweepBenchmark<relaxSweeps>)->Name(fastName())->Unit(::benchmark::kMillisecond)->MinTime(2.0)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(sweepBenchmark<native::relaxSweeps>)->Name("fast_native")->Unit(::benchmark::kMillisecond)->MinTime(2.0)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(inCacheFloor)->Name("fast_in_cache_floor")->Unit(::benchmark::kMillisecond)->MinTime(2.0)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(streamingProbe)->Name("probe")->Unit(::benchmark::kMillisecond)->MinTime(2.0)->Repetitions(3)->ReportAggregatesOnly(true);

// A ratio whose spread is above this is noise: the machine did other
// things meanwhile, and the ratio says nothing about the kernels.
constexpr double noiseSpread = 0.05;

const char* noiseNote(double spread) {
    return spread > noiseSpread ? "  <- noise: spread over 5 %, repeat on a quiet machine" : "";
}

// Prints the medians' ratios after the usual table, each with its spread:
// the repetitions' relative standard deviations of both sides, combined.
// The library's header is kept, its note on its own build explained.
class RatioReporter : public ::benchmark::ConsoleReporter {
public:
    explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}

    bool ReportContext(const Context& context) override {
        std::ostream& out = GetOutputStream();
        std::ostream& err = GetErrorStream();
        std::ostringstream header;
        SetOutputStream(&header);
        SetErrorStream(&header);
        const bool result = ConsoleReporter::ReportContext(context);
        SetOutputStream(&out);
        SetErrorStream(&err);
        std::istringstream lines(header.str());
        std::string line;
        while (std::getline(lines, line)) {
            if (line.find("Library was built as DEBUG") != std::string::npos) {
                out << "Note: Google Benchmark, the library that times these runs, says \"Library was built as DEBUG\"\n"
                       "      of its own build (Debian's package is built so); the kernels timed are relax19's,\n"
                       "      built as the benchmark is (-O3), and the library's part in the figures is small.\n";
                continue;
            }
            out << line << "\n";
        }
        return result;
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto name = run.run_name.function_name;
            if (run.aggregate_name == "median") {
                medianMflops[name] = run.counters.at("MFLOPS");
                medianBandwidth[name] = run.counters.at("GB/s");
            } else if (run.aggregate_name == "mean") {
                meanMflops[name] = run.counters.at("MFLOPS");
            } else if (run.aggregate_name == "stddev") {
                deviationMflops[name] = run.counters.at("MFLOPS");
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const std::string fast = fastName();
        for (auto* table : {&medianMflops, &medianBandwidth, &meanMflops, &deviationMflops})
            if (table->count(fast)) (*table)["fast"] = (*table)[fast];
        std::printf("\nfast: path %s (%d doubles a vector), waves of %d sweeps\n", chosenSweepsPath().name,
                    chosenSweepsPath().lanes, chosenWaveLength());
        std::printf("fast_in_cache_floor: the fast kernel's arithmetic alone, on rows that stay in the cache,\n"
                    "  the least time a sweep could take here if memory cost nothing.\n");
        std::printf("probe: a loop that only moves the sixteen field streams a sweep moves (13 loads, 2 stores),\n"
                    "  about as many bytes a second as the memory gives one core.\n");
        std::printf("Ratios of medians over 3 repetitions, +- the spread of both sides:\n");
        ratio("fast / reference (MFLOPS)", "fast", "reference", medianMflops);
        ratio(std::string("fast, path ") + chosenSweepsPath().name + " / fast, native build (MFLOPS)", "fast",
              "fast_native", medianMflops);
        ratio("fast / its in-cache floor (MFLOPS)", "fast", "fast_in_cache_floor", medianMflops);
        // Bytes a second are MFLOPS times a constant for every one of them.
        ratio("fast / probe (bytes per second)", "fast", "probe", medianBandwidth);
    }

private:
    // The relative standard deviation of a benchmark's repetitions.
    double spreadOf(const std::string& name) {
        if (!meanMflops.count(name) || !deviationMflops.count(name) || meanMflops[name] == 0) return NAN;
        return deviationMflops[name] / meanMflops[name];
    }

    void ratio(const std::string& label, const std::string& top, const std::string& bottom,
               std::map<std::string, double>& medians) {
        if (!medians.count(top) || !medians.count(bottom)) return;
        const double spread = std::hypot(spreadOf(top), spreadOf(bottom));
        std::printf("  %s: %.3f +- %.1f %%%s\n", label.c_str(), medians[top] / medians[bottom], 100 * spread,
                    noiseNote(spread));
    }

    std::map<std::string, double> medianMflops;
    std::map<std::string, double> medianBandwidth;
    std::map<std::string, double> meanMflops;
    std::map<std::string, double> deviationMflops;
};

struct Contender {
    const SweepsPath* path;
    int waveLength;
};

// Processor seconds of this process, which the benchmark's figures are made of.
double processSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Each contender and the first one in turn, the order reversed every
// round, so that what the machine does meanwhile falls on both; the ratio
// of each round's two times, as speed against the first.
void alternatingComparison() {
    std::vector<Contender> contenders;
    const SweepsPath* base = nullptr;
    for (int index = 0; index < sweepsPathCount; ++index)
        if (std::string(sweepsPaths[index].name) == "avx2+fma" && sweepsPaths[index].runsHere()) base = &sweepsPaths[index];
    if (base == nullptr) base = &chosenSweepsPath();
    contenders.push_back({base, 4});
    for (int index = 0; index < sweepsPathCount; ++index) {
        const SweepsPath& path = sweepsPaths[index];
        if (!path.runsHere()) {
            std::printf("path %s not measured: this processor lacks %s\n", path.name, path.lacks);
            continue;
        }
        std::vector<int> waves = {4};
        if (chosenWaveLength() != 4) waves.push_back(chosenWaveLength());
        for (const int wave : waves)
            if (&path != base || wave != 4) contenders.push_back({&path, wave});
    }
    constexpr int rounds = 15;
    constexpr std::int32_t sweeps = 24;
    setUpProblem();
    float gosa = 0.0f;
    std::vector<std::vector<double>> seconds(contenders.size());
    for (int round = 0; round < rounds; ++round)
        for (std::size_t n = 1; n < contenders.size(); ++n)
            for (const std::size_t which : round % 2 ? std::vector<std::size_t> {n, 0} : std::vector<std::size_t> {0, n}) {
                const double start = processSeconds();
                contenders[which].path->sweeps(sweeps, gosa, contenders[which].waveLength);
                seconds[which].push_back(processSeconds() - start);
            }
    std::printf("\nIn turn, %d rounds of %d sweeps, speed against %s at waves of 4 (median, quartiles; the spread\n"
                "is the quartiles' distance over the median):\n",
                rounds, sweeps, base->name);
    for (std::size_t n = 1; n < contenders.size(); ++n) {
        std::vector<double> ratios;
        for (int round = 0; round < rounds; ++round)
            ratios.push_back(seconds[0][round * (contenders.size() - 1) + n - 1] / seconds[n][round]);
        std::sort(ratios.begin(), ratios.end());
        const double median = ratios[rounds / 2];
        const double spread = (ratios[3 * rounds / 4] - ratios[rounds / 4]) / median;
        std::printf("  %s, waves of %d: %.3f (%.3f - %.3f, spread %.1f %%)%s%s\n", contenders[n].path->name,
                    contenders[n].waveLength, median, ratios[rounds / 4], ratios[3 * rounds / 4], 100 * spread,
                    contenders[n].path == &chosenSweepsPath() && contenders[n].waveLength == chosenWaveLength()
                        ? "  <- chosen here"
                        : "",
                    noiseNote(spread));
    }
}

// What a sweep costs in a call of the rehearsal's 3 sweeps against one in
// a long call, as the measured run makes it: the rehearsal's time a sweep
// is what the run's sweep count is computed from, so their ratio is how
// much shorter than a minute the measured run comes out. The first call
// after set-up apart, then the two lengths in turn, the order reversed
// every round.
void callLengthComparison() {
    constexpr std::int32_t rehearsal = 3;
    constexpr std::int32_t longCall = 100;
    constexpr int rounds = 9;
    setUpProblem();
    float gosa = 0.0f;
    auto perSweep = [&gosa](std::int32_t sweeps) {
        const double start = processSeconds();
        relaxSweeps(sweeps, gosa);
        return (processSeconds() - start) / sweeps;
    };
    const double first = perSweep(rehearsal);
    std::vector<double> shortCalls, longCalls;
    for (int round = 0; round < rounds; ++round) {
        if (round % 2) longCalls.push_back(perSweep(longCall));
        shortCalls.push_back(perSweep(rehearsal));
        if (round % 2 == 0) longCalls.push_back(perSweep(longCall));
    }
    std::sort(shortCalls.begin(), shortCalls.end());
    std::sort(longCalls.begin(), longCalls.end());
    const double shortMedian = shortCalls[rounds / 2];
    const double longMedian = longCalls[rounds / 2];
    const double spread = std::hypot((shortCalls[3 * rounds / 4] - shortCalls[rounds / 4]) / shortMedian,
                                     (longCalls[3 * rounds / 4] - longCalls[rounds / 4]) / longMedian);
    std::printf("\nCalls of %d and of %d sweeps (%s, waves of %d, no bands), %d rounds in turn, ms a sweep:\n",
                rehearsal, longCall, chosenSweepsPath().name, chosenWaveLength(), rounds);
    std::printf("  first call after set-up, %d sweeps: %.2f\n", rehearsal, 1e3 * first);
    std::printf("  later calls of %d: %.2f, of %d: %.2f; ratio %.3f (spread %.1f %%)%s\n", rehearsal, 1e3 * shortMedian,
                longCall, 1e3 * longMedian, shortMedian / longMedian, 100 * spread, noiseNote(spread));
    std::printf("  a measured run timed from the first call's figure lasts about %.0f s of the minute asked for\n",
                60.0 * longMedian / first);
}

}  // namespace

int main(int argc, char** argv) {
    ::benchmark::Initialize(&argc, argv);
    // Colour codes only for a terminal: in a file or a pipe they are noise.
    const bool terminal = relax19::platform::isTerminal(
        relax19::platform::standardHandle(relax19::platform::StandardStream::output));
    RatioReporter reporter(terminal ? ::benchmark::ConsoleReporter::OO_ColorTabular
                                    : ::benchmark::ConsoleReporter::OO_Tabular);
    ::benchmark::RunSpecifiedBenchmarks(&reporter);
    ::benchmark::Shutdown();
    alternatingComparison();
    callLengthComparison();
}
