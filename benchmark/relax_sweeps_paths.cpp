#include "benchmark/relax_sweeps_paths.h"

#include "benchmark/relax_sweeps.h"

namespace relax19::bench {
namespace {

bool runsAnywhere() { return true; }

#if defined(RELAX19_SWEEPS_HAS_AVX2_FMA)
bool hasAvx2Fma() {
    // The feature bits include the system's support of the wide registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
#endif

// The last path runs anywhere, so the search always ends.
const SweepsPath* choose() {
    int index = 0;
    while (!sweepsPaths[index].runsHere()) ++index;
    return &sweepsPaths[index];
}

}  // namespace

const SweepsPath sweepsPaths[] = {
#if defined(RELAX19_SWEEPS_HAS_AVX2_FMA)
    {"avx2+fma", hasAvx2Fma, avx2_fma::relaxSweeps, avx2_fma::relaxRowsInCache},
#endif
    {"generic", runsAnywhere, generic::relaxSweeps, generic::relaxRowsInCache},
};
const int sweepsPathCount = sizeof sweepsPaths / sizeof sweepsPaths[0];

// At start-up, before the run: the timed sweeps pay nothing for the choice.
const SweepsPath* const chosen = choose();

const SweepsPath& chosenSweepsPath() { return *chosen; }

void relaxSweeps(const std::int32_t& iterationCount, float& gosa) { chosen->sweeps(iterationCount, gosa); }

}  // namespace relax19::bench
