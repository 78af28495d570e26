#pragma once
// The fast sweeps once per instruction set, and the one this processor runs.
#include <cstdint>

namespace relax19::bench {

using SweepsRoutine = void (*)(const std::int32_t& iterationCount, float& gosa);
// The sweeps in waves of `waveLength` (1 .. maxWaveLength) sweeps.
using WaveSweepsRoutine = void (*)(const std::int32_t& iterationCount, float& gosa, int waveLength);

struct SweepsPath {
    const char* name;
    int lanes;  // doubles a vector (eight with AVX-512, four elsewhere)
    bool (*runsHere)();  // whether this processor (and its system) has the instruction set
    const char* lacks;   // what the processor lacks where it cannot run the path
    WaveSweepsRoutine sweeps;
    // The sweeps shared by the team's threads and ranks (workers/).
    SweepsRoutine teamSweeps;
    // For measuring only: the sweeps' inner loop over `count` rows that
    // stay in the cache; changes no field.
    SweepsRoutine rowsInCache;
};

// Every path compiled into this build, best first; the last runs anywhere.
extern const SweepsPath sweepsPaths[];
extern const int sweepsPathCount;

// The best path this processor runs and the wave length for its caches,
// both chosen once, at start-up (or at the first call, should that come
// during another file's static initialisation).
const SweepsPath& chosenSweepsPath();
int chosenWaveLength();

// The sweeps each thread of a team does in turn before the next takes
// over: 1 .. 5 where set (the tests do), 0 for the team's own choice.
extern int teamWaveLength;

// What a team of `threads` does in turn: teamWaveLength where set, else
// the choice for that many threads (relax_sweeps_waves.h).
int teamWaveAsked(int threads);

// The same source compiled for each instruction set.
#define RELAX19_DECLARE_SWEEPS_PATH(path)                                                   \
    namespace path {                                                                        \
    void relaxSweepsInWaves(const std::int32_t& iterationCount, float& gosa, int waveLength); \
    void relaxRowsInCache(const std::int32_t& rowCount, float& gosa);                       \
    void relaxSweepsAsTeam(const std::int32_t& iterationCount, float& gosa);                \
    }
RELAX19_DECLARE_SWEEPS_PATH(generic)
RELAX19_DECLARE_SWEEPS_PATH(avx2_fma)
RELAX19_DECLARE_SWEEPS_PATH(avx512)
RELAX19_DECLARE_SWEEPS_PATH(z13)
#undef RELAX19_DECLARE_SWEEPS_PATH

}  // namespace relax19::bench
