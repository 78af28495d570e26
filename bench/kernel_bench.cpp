// The sweeps on the real fields: the reference, the fast kernel on the path
// and wave length this build chooses here, the same kernel as a native
// build compiles it, and a streaming probe that moves the sixteen
// field-streams a sweep must move, so the fast kernel's fraction of the
// memory limit is visible. Then every path this processor runs, at waves
// of 4 and at the chosen length, timed in turn in one process against the
// AVX2 path at waves of 4.
#include "benchmark/driver.h"
#include "benchmark/grid_fields.h"
#include "benchmark/relax_sweeps.h"
#include "benchmark/relax_sweeps_paths.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <map>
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

// Prints the medians' ratios after the usual table.
class RatioReporter : public ::benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.aggregate_name == "median") {
                const auto name = run.run_name.function_name;
                medianMflops[name] = run.counters.at("MFLOPS");
                medianBandwidth[name] = run.counters.at("GB/s");
            }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const std::string fast = fastName();
        if (medianMflops.count(fast)) medianMflops["fast"] = medianMflops[fast];
        if (medianBandwidth.count(fast)) medianBandwidth["fast"] = medianBandwidth[fast];
        std::printf("fast: path %s (%d doubles a vector), waves of %d sweeps\n", chosenSweepsPath().name,
                    chosenSweepsPath().lanes, chosenWaveLength());
        if (medianMflops.count("fast") && medianMflops.count("reference"))
            std::printf("fast / reference (median MFLOPS): %.2f\n", medianMflops["fast"] / medianMflops["reference"]);
        if (medianMflops.count("fast") && medianMflops.count("fast_native"))
            std::printf("fast, path %s / fast, native build (median MFLOPS): %.3f\n", chosenSweepsPath().name,
                        medianMflops["fast"] / medianMflops["fast_native"]);
        if (medianMflops.count("fast") && medianMflops.count("fast_in_cache_floor"))
            std::printf("fast / its in-cache floor (median MFLOPS): %.2f\n",
                        medianMflops["fast"] / medianMflops["fast_in_cache_floor"]);
        if (medianBandwidth.count("fast") && medianBandwidth.count("probe"))
            std::printf("fast / probe (median bytes per second): %.2f\n",
                        medianBandwidth["fast"] / medianBandwidth["probe"]);
    }

private:
    std::map<std::string, double> medianMflops;
    std::map<std::string, double> medianBandwidth;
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
    std::printf("\nIn turn, %d rounds of %d sweeps, speed against %s at waves of 4 (median, quartiles):\n", rounds,
                sweeps, base->name);
    for (std::size_t n = 1; n < contenders.size(); ++n) {
        std::vector<double> ratios;
        for (int round = 0; round < rounds; ++round)
            ratios.push_back(seconds[0][round * (contenders.size() - 1) + n - 1] / seconds[n][round]);
        std::sort(ratios.begin(), ratios.end());
        std::printf("  %s, waves of %d: %.3f (%.3f - %.3f)%s\n", contenders[n].path->name, contenders[n].waveLength,
                    ratios[rounds / 2], ratios[rounds / 4], ratios[3 * rounds / 4],
                    contenders[n].path == &chosenSweepsPath() && contenders[n].waveLength == chosenWaveLength()
                        ? "  <- chosen here"
                        : "");
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    ::benchmark::RunSpecifiedBenchmarks(&reporter);
    ::benchmark::Shutdown();
    alternatingComparison();
}
