#pragma once
// The rings of widened solution planes that the fast sweeps read, shared
// by every instruction-set path: one path runs in a process, and its
// pages are made ready once, before anything is timed.
#include "solver/grid_fields.h"

#include <cstddef>

namespace relax19::bench {

// Doubles a vector of the widest path (AVX-512): every ring row has room
// for the reach of its last vector.
constexpr int maxLanes = 8;

// Rows of widened solution values with room for the last vector's reach,
// a whole number of cache lines long.
constexpr int rowLength = (mimax + 2 * maxLanes + 7) / 8 * 8;
static_assert(rowLength * sizeof(double) % 64 == 0, "each row starts where its line does");

// Doubles before each ring, so that element 2 of every row, where a row's
// first vector of points starts, lies at a line's start: the vectors'
// loads of centres, and of the rows north, south, up and down, then each
// take one line instead of straddling two (the neighbours at i - 1 and
// i + 1 still do). Measured on an AMD Zen 5, in one process, in turn: the
// rows in the cache 3 to 9 % faster, the sweeps 1 to 3 % (three runs).
constexpr int ringLead = 6;

// The longest wave of sweeps done together that the start-up may choose
// (relax_sweeps_waves.h): one ring for each of its sweeps, all of them
// brought in before the run, some 850 KB each.
constexpr int maxWaveLength = 5;

// Rings of widened planes, the planes k - 1, k and k + 1 that a plane of
// points reads: plane k at slot k mod ringPlanes, row j at index j.
constexpr int ringPlanes = 3;
constexpr int ringRows = mjmax + 1;
constexpr std::ptrdiff_t planeStride = static_cast<std::ptrdiff_t>(ringRows) * rowLength;

// Ring m starts at sweepRings[m] + ringLead; the last line's rest follows the ring.
extern double sweepRings[maxWaveLength][ringPlanes * planeStride + 8];

// A ring for each sweep of each thread's wave in a team (workers/team.h),
// the ones it reads: the sweep before fills each. A team takes the
// one-thread rings first, which it never otherwise uses and which are in
// memory anyway, then these, which only a team touches.
constexpr int maxTeamRings = 126;
extern double teamRings[maxTeamRings][ringPlanes * planeStride + 8];
constexpr int teamRingCount = maxWaveLength + maxTeamRings;
constexpr std::size_t ringBytes = sizeof teamRings[0];

// The planes a team's thread's last sweep hands the next thread's first,
// as singles: for thread t, plane k in teamHandedPlanes[t][k mod
// handedSlots]. Only a team's own are ever touched.
constexpr int handedSlots = 4;
extern float teamHandedPlanes[maxTeamRings][handedSlots][planeElements];

// Where ranks split the grid, each thread's planes beside its rank's slab
// as the neighbouring ranks left them (below, above), and one of its own
// to hand them. Touched only by a team of several ranks.
extern float neighbourPlanes[maxTeamRings][2][planeElements];
extern float handedPlanes[maxTeamRings][planeElements];

}  // namespace relax19::bench
