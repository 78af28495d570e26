#pragma once
// The rings of widened solution planes that the fast sweeps read, shared
// by every instruction-set path: one path runs in a process, and its
// pages are made ready once, before anything is timed.
#include "benchmark/grid_fields.h"

#include <cstddef>

namespace relax19::bench {

constexpr int lanes = 4;

// Rows of widened solution values with room for the last vector's reach.
constexpr int rowLength = mimax + 2 * lanes;

// Sweeps done together as one wave. A wave holds about waveLength planes
// of every field in the cache (some 2 MB each) between one sweep's use and
// the next one's: four fit the last-level caches of common processors, and
// longer waves were no faster here.
constexpr int waveLength = 4;

// Rings of widened planes, the planes k - 1, k and k + 1 that a plane of
// points reads: plane k at slot k mod ringPlanes, row j at index j.
constexpr int ringPlanes = 3;
constexpr int ringRows = mjmax + 1;
constexpr std::ptrdiff_t planeStride = static_cast<std::ptrdiff_t>(ringRows) * rowLength;

extern double sweepRings[waveLength][ringPlanes * planeStride];

}  // namespace relax19::bench
