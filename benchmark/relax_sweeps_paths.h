#pragma once
// The fast sweeps once per instruction set, and the one this processor runs.
#include <cstdint>

namespace relax19::bench {

using SweepsRoutine = void (*)(const std::int32_t& iterationCount, float& gosa);

struct SweepsPath {
    const char* name;
    bool (*runsHere)();  // whether this processor has the instruction set
    SweepsRoutine sweeps;
    // For measuring only: the sweeps' inner loop over `count` rows that
    // stay in the cache; changes no field.
    SweepsRoutine rowsInCache;
};

// Every path compiled into this build, best first; the last runs anywhere.
extern const SweepsPath sweepsPaths[];
extern const int sweepsPathCount;

// The best path this processor runs, chosen once at start-up.
const SweepsPath& chosenSweepsPath();

// The same source compiled for each instruction set.
namespace generic {
void relaxSweeps(const std::int32_t& iterationCount, float& gosa);
void relaxRowsInCache(const std::int32_t& rowCount, float& gosa);
}
namespace avx2_fma {
void relaxSweeps(const std::int32_t& iterationCount, float& gosa);
void relaxRowsInCache(const std::int32_t& rowCount, float& gosa);
}

}  // namespace relax19::bench
