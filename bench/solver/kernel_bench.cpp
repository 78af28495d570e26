// The sweeps on the real fields: the reference, the fast kernel on the path
// and wave length this build chooses here, the same kernel as a native
// build compiles it, and a streaming probe that moves the sixteen
// field-streams a sweep must move, so the fast kernel's fraction of the
// memory limit is visible; the probe runs first and again last, so that
// a figure that depends on what ran before it shows. Then every path this
// processor runs, at waves of 4 and at the chosen length, timed in turn in
// one process against the AVX2 path at waves of 4; last, what a sweep
// costs in a call of the rehearsal's length against one in a long call,
// and in the first call after set-up of a new process, with and without
// the idle the benchmark keeps before its rehearsal.
#include "run/driver.h"
#include "solver/grid_fields.h"
#include "solver/relax_sweeps.h"
#include "solver/relax_sweeps_paths.h"
#include "platform/idle_wait.h"
#include "platform/output_handle.h"
#include "platform/process_times.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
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

// Rates as the library prints them: a unit a second with a decimal
// prefix (G/s: thousand millions a second). The probe does next to no
// arithmetic, so it has no FLOP/s.
void setCounters(::benchmark::State& state, double sweeps, bool arithmetic = true) {
    if (arithmetic)
        state.counters["FLOP/s"] = ::benchmark::Counter(sweeps * interiorPoints * flopsPerPoint,
                                                        ::benchmark::Counter::kIsRate, ::benchmark::Counter::kIs1000);
    state.counters["bytes/s"] = ::benchmark::Counter(sweeps * interiorPoints * bytesPerPoint,
                                                     ::benchmark::Counter::kIsRate, ::benchmark::Counter::kIs1000);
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
    setCounters(state, sweeps, false);
}

BENCHMARK(streamingProbe)->Name("probe")->Unit(::benchmark::kMillisecond)->MinTime(2.0)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(sweepBenchmark<relaxSweepsReference>)->Name("reference")->Unit(::benchmark::kMillisecond)->MinTime(2.0)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(sweepBenchmark<relaxSweeps>)->Name(fastName())->Unit(::benchmark::kMillisecond)->MinTime(2.0)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(sweepBenchmark<native::relaxSweeps>)->Name("fast_native")->Unit(::benchmark::kMillisecond)->MinTime(2.0)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(inCacheFloor)->Name("fast_in_cache_floor")->Unit(::benchmark::kMillisecond)->MinTime(2.0)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(streamingProbe)->Name("probe_again")->Unit(::benchmark::kMillisecond)->MinTime(2.0)->Repetitions(3)->ReportAggregatesOnly(true);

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
            const auto counter = [&run](const char* which) {
                const auto found = run.counters.find(which);
                return found == run.counters.end() ? NAN : static_cast<double>(found->second);
            };
            if (run.aggregate_name == "median") {
                medianFlops[name] = counter("FLOP/s");
                medianBytes[name] = counter("bytes/s");
            } else if (run.aggregate_name == "cv") {
                spreads[name] = counter("bytes/s");
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const std::string fast = fastName();
        for (auto* table : {&medianFlops, &medianBytes, &spreads})
            if (table->count(fast)) (*table)["fast"] = (*table)[fast];
        std::printf("\n");
        if (medianBytes.count("fast"))
            std::printf("fast: path %s (%d doubles a vector), waves of %d sweeps\n", chosenSweepsPath().name,
                        chosenSweepsPath().lanes, chosenWaveLength());
        if (medianBytes.count("fast_in_cache_floor"))
            std::printf("fast_in_cache_floor: the fast kernel's arithmetic alone, on rows that stay in the cache,\n"
                        "  the least time a sweep could take here if memory cost nothing.\n");
        if (medianBytes.count("probe"))
            std::printf("probe: a loop that only moves the sixteen field streams a sweep moves (13 loads, 2 stores),\n"
                        "  about as many bytes a second as the memory gives one core.\n");
        if (medianBytes.count("probe_again"))
            std::printf("probe_again: the probe once more, after the kernels: the same figure, or what ran before\n"
                        "  changed it.\n");
        ratio("fast / reference (FLOP/s)", "fast", "reference", medianFlops);
        ratio(std::string("fast, path ") + chosenSweepsPath().name + " / fast, native build (FLOP/s)", "fast",
              "fast_native", medianFlops);
        ratio("fast / its in-cache floor (FLOP/s)", "fast", "fast_in_cache_floor", medianFlops);
        ratio("fast / probe (bytes/s)", "fast", "probe", medianBytes);
        // The spread of repetitions in a row does not show a figure that
        // depends on what ran before it: the two probes do.
        ratio("probe_again / probe (bytes/s)", "probe_again", "probe", medianBytes, true);
    }

private:
    // One ratio of medians with its spread, the heading above the first.
    void ratio(const std::string& label, const std::string& top, const std::string& bottom,
               std::map<std::string, double>& medians, bool sameFigure = false) {
        if (!medians.count(top) || !medians.count(bottom)) return;
        if (!headed) std::printf("Ratios of medians over 3 repetitions, +- the spread of both sides:\n");
        headed = true;
        const double spread = std::hypot(spreads[top], spreads[bottom]);
        const double value = medians[top] / medians[bottom];
        const bool moved = sameFigure && spread <= noiseSpread && std::fabs(value - 1.0) > noiseSpread;
        std::printf("  %s: %.3f +- %.1f %%%s\n", label.c_str(), value, 100 * spread,
                    moved ? "  <- moved by over 5 %: the figure depends on what ran before it" : noiseNote(spread));
    }

    bool headed = false;
    std::map<std::string, double> medianFlops;
    std::map<std::string, double> medianBytes;
    // The repetitions' relative standard deviation, the library's own.
    std::map<std::string, double> spreads;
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

// The first call after set-up, as the benchmark makes its rehearsal: in a
// new process of this program (a process whose fields are already in
// brings them in no more), set up, idle for `idle` ms, 3 sweeps. Prints
// the call's seconds a sweep and the set-up's system seconds.
int firstCallAfterSetUp(unsigned idle) {
    constexpr std::int32_t rehearsal = 3;
    std::uint64_t user = 0, systemBefore = 0, systemAfter = 0;
    relax19::platform::readProcessTimes(user, systemBefore);
    setUpProblem();
    relax19::platform::readProcessTimes(user, systemAfter);
    relax19::platform::idleFor(idle);
    float gosa = 0.0f;
    const double start = processSeconds();
    relaxSweeps(rehearsal, gosa);
    const double perSweep = (processSeconds() - start) / rehearsal;
    const double perSecond = static_cast<double>(relax19::platform::processTimeCountsPerSecond());
    std::printf("%.9g %.9g\n", perSweep, static_cast<double>(systemAfter - systemBefore) / perSecond);
    return 0;
}

struct FirstCall {
    double perSweep;
    double setUpSystemSeconds;
};

// One new process's first call; none where it could not be run or read.
bool runFirstCall(const char* self, unsigned idle, FirstCall& call) {
    const std::string command = std::string("'") + self + "' --first-call-after-set-up=" + std::to_string(idle);
    FILE* child = popen(command.c_str(), "r");
    if (!child) return false;
    const bool read = std::fscanf(child, "%lf %lf", &call.perSweep, &call.setUpSystemSeconds) == 2;
    return pclose(child) == 0 && read;
}

// What a sweep costs in a call of the rehearsal's 3 sweeps against one in
// a long call, as the measured run makes it: the rehearsal's time a sweep
// is what the run's sweep count is computed from, so their ratio is how
// much shorter than a minute the measured run comes out. The two lengths
// in turn, the order reversed every round; then the first call after
// set-up in new processes, without the idle and after it, in turn.
void callLengthComparison(const char* self) {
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
    std::printf("  later calls of %d: %.2f, of %d: %.2f; ratio %.3f (spread %.1f %%)%s\n", rehearsal, 1e3 * shortMedian,
                longCall, 1e3 * longMedian, shortMedian / longMedian, 100 * spread, noiseNote(spread));

    constexpr int processes = 3;
    const unsigned idles[2] = {0, settleMilliseconds};
    std::vector<FirstCall> calls[2];
    for (int round = 0; round < processes; ++round)
        for (const int which : round % 2 ? std::vector<int> {1, 0} : std::vector<int> {0, 1}) {
            FirstCall call {};
            if (runFirstCall(self, idles[which], call)) calls[which].push_back(call);
        }
    std::printf("  first call after set-up, %d sweeps, in new processes (%d of each in turn, median):\n", rehearsal,
                processes);
    for (const int which : {0, 1}) {
        std::vector<FirstCall>& made = calls[which];
        char label[64];
        std::snprintf(label, sizeof label, which ? "after the idle of %u ms" : "without an idle", idles[which]);
        if (made.empty()) {
            std::printf("    %s: not measured, this program could not be run again\n", label);
            continue;
        }
        std::sort(made.begin(), made.end(), [](const FirstCall& a, const FirstCall& b) { return a.perSweep < b.perSweep; });
        const FirstCall& median = made[made.size() / 2];
        std::vector<double> system;
        for (const FirstCall& call : made) system.push_back(call.setUpSystemSeconds);
        std::sort(system.begin(), system.end());
        std::printf("    %s: %.2f (%.2f to %.2f), %.3f times a call of %d; a measured run timed from it lasts"
                    " about %.0f s; set-up's system time %.2f s\n",
                    label, 1e3 * median.perSweep, 1e3 * made.front().perSweep, 1e3 * made.back().perSweep,
                    median.perSweep / longMedian, longCall, 60.0 * longMedian / median.perSweep,
                    system[system.size() / 2]);
    }
}

// Whether the benchmark filter given (all by default) names a part of
// this program that is not one of the library's benchmarks.
bool selected(const std::string& part) {
    const std::string filter = ::benchmark::GetBenchmarkFilter();
    if (filter.empty() || filter == "all") return true;
    if (filter[0] == '-') return !std::regex_search(part, std::regex(filter.substr(1)));
    return std::regex_search(part, std::regex(filter));
}

}  // namespace

int main(int argc, char** argv) {
    for (int index = 1; index < argc; ++index)
        if (!std::strncmp(argv[index], "--first-call-after-set-up=", 26))
            return firstCallAfterSetUp(static_cast<unsigned>(std::strtoul(argv[index] + 26, nullptr, 10)));
    ::benchmark::Initialize(&argc, argv);
    // Colour codes only for a terminal: in a file or a pipe they are noise.
    const bool terminal = relax19::platform::isTerminal(
        relax19::platform::standardHandle(relax19::platform::StandardStream::output));
    RatioReporter reporter(terminal ? ::benchmark::ConsoleReporter::OO_ColorTabular
                                    : ::benchmark::ConsoleReporter::OO_Tabular);
    ::benchmark::RunSpecifiedBenchmarks(&reporter);
    ::benchmark::Shutdown();
    // Named as the filter sees them: --benchmark_filter=in_turn, say.
    if (selected("in_turn")) alternatingComparison();
    if (selected("call_lengths")) callLengthComparison(argv[0]);
}
