#include "solver/relax_sweeps_paths.h"

#include "solver/relax_sweeps.h"
#include "solver/relax_sweeps_waves.h"
#include "platform/processor_features.h"
#include "workers/exchange.h"
#include "workers/team.h"

namespace relax19::bench {
namespace {

bool runsAnywhere() { return true; }

// The compilers' feature tests count a register set only where the system
// saves it too (XCR0), so a processor whose system does not is not taken.
#if defined(RELAX19_SWEEPS_HAS_AVX512)
bool hasAvx512() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("fma");
}
#endif

#if defined(RELAX19_SWEEPS_HAS_AVX2_FMA)
bool hasAvx2Fma() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
#endif

#if defined(RELAX19_SWEEPS_HAS_Z13)
bool hasZ13Vectors() { return platform::hasVectorFacility(); }
#endif

// The last path runs anywhere, so the search always ends.
const SweepsPath* choose() {
    int index = 0;
    while (!sweepsPaths[index].runsHere()) ++index;
    return &sweepsPaths[index];
}

}  // namespace

const SweepsPath sweepsPaths[] = {
#if defined(RELAX19_SWEEPS_HAS_AVX512)
    {"avx512", 8, hasAvx512, "AVX-512F, VL, DQ and FMA", avx512::relaxSweepsInWaves, avx512::relaxSweepsAsTeam,
     avx512::relaxRowsInCache},
#endif
#if defined(RELAX19_SWEEPS_HAS_AVX2_FMA)
    {"avx2+fma", 4, hasAvx2Fma, "AVX2 and FMA", avx2_fma::relaxSweepsInWaves, avx2_fma::relaxSweepsAsTeam,
     avx2_fma::relaxRowsInCache},
#endif
#if defined(RELAX19_SWEEPS_HAS_Z13)
    {"z13", 4, hasZ13Vectors, "the vector facility", z13::relaxSweepsInWaves, z13::relaxSweepsAsTeam, z13::relaxRowsInCache},
#endif
    {"generic", 4, runsAnywhere, "", generic::relaxSweepsInWaves, generic::relaxSweepsAsTeam, generic::relaxRowsInCache},
};
const int sweepsPathCount = sizeof sweepsPaths / sizeof sweepsPaths[0];

const SweepsPath& chosenSweepsPath() {
    static const SweepsPath* const chosen = choose();
    return *chosen;
}

int teamWaveLength = 0;

int chosenWaveLength() {
    static const int chosen = waveLengthForCaches(platform::processorCaches());
    return chosen;
}

namespace {
// At start-up, before the run: the timed sweeps pay nothing for either choice.
[[maybe_unused]] const bool chosenAtStartUp = (chosenSweepsPath(), chosenWaveLength(), true);
}  // namespace

int teamWaveAsked(int threads) { return teamWaveLength > 0 ? teamWaveLength : teamWaveLengthFor(threads); }

namespace {
bool sweepsAsTeam() { return workers::teamThreads() > 1 || workers::rankCount() > 1; }
}  // namespace

void relaxSweeps(const std::int32_t& iterationCount, float& gosa) {
    if (sweepsAsTeam())
        chosenSweepsPath().teamSweeps(iterationCount, gosa);
    else
        chosenSweepsPath().sweeps(iterationCount, gosa, chosenWaveLength());
}

SweepsInUse sweepsInUse() {
    const platform::ProcessorCaches caches = platform::processorCaches();
    // Where ranks split the grid each thread does one sweep at a time.
    const int teamWave = workers::rankCount() > 1 ? 1 : teamWaveAsked(workers::teamThreads());
    return {chosenSweepsPath().name, chosenSweepsPath().lanes, sweepsAsTeam() ? teamWave : chosenWaveLength(),
            caches.secondLevel, caches.lastLevel};
}

}  // namespace relax19::bench
