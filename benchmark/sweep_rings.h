#pragma once
// The rings of widened solution planes that the fast sweeps read, shared
// by every instruction-set path: one path runs in a process, and its
// pages are made ready once, before anything is timed.
#include "benchmark/grid_fields.h"

#include <cstddef>

namespace relax19::bench {

// Doubles a vector of the widest path (AVX-512): every ring row has room
// for the reach of its last vector.
constexpr int maxLanes = 8;

// Rows of widened solution values with room for the last vector's reach.
constexpr int rowLength = mimax + 2 * maxLanes;

// The longest wave of sweeps done together that the start-up may choose
// (relax_sweeps_waves.h): one ring for each of its sweeps, all of them
// brought in before the run, some 850 KB each.
constexpr int maxWaveLength = 5;

// Rings of widened planes, the planes k - 1, k and k + 1 that a plane of
// points reads: plane k at slot k mod ringPlanes, row j at index j.
constexpr int ringPlanes = 3;
constexpr int ringRows = mjmax + 1;
constexpr std::ptrdiff_t planeStride = static_cast<std::ptrdiff_t>(ringRows) * rowLength;

extern double sweepRings[maxWaveLength][ringPlanes * planeStride];

}  // namespace relax19::bench
