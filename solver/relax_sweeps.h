#pragma once
// Sweeps of the 19-point relaxation over the interior of the grid.
#include <cstdint>

namespace relax19::bench {

// The fast sweeps that the benchmark times. Same fields, same bits as the
// reference: every field element and the residual.
void relaxSweeps(const std::int32_t& iterationCount, float& gosa);

// What the fast sweeps run with here, for the results record: the path
// chosen for this processor, its doubles a vector, the wave length, and
// the cache sizes (bytes, 0 where not said) the wave length was chosen for.
struct SweepsInUse {
    const char* path;
    int lanes;
    int waveLength;
    long long secondLevelCache;
    long long lastLevelCache;
};
SweepsInUse sweepsInUse();

// The literal algorithm, kept as the measure of every faster kernel.
void relaxSweepsReference(const std::int32_t& iterationCount, float& gosa);

// The residual is rounded to single once per run of this many points of
// a row, then once per remaining point: every kernel sums it so.
constexpr int residualRunLength = 5;

// Operations counted per interior point and sweep.
constexpr int flopsPerPoint = 34;

}  // namespace relax19::bench
