/*
 * Defines the page-aligned, zero-initialised static arrays through which sweeps and threads pass
 * planes.
 */
#include "solver/sweep_rings.h"

#include "workers/exchange.h"

namespace relax19::bench {

// The 8 extra doubles are ringLead's 6 before the ring and 2 after, one whole line.
alignas(4096) double sweepRings[maxWaveLength][ringPlanes * planeStride + 8];
alignas(4096) double teamRings[maxTeamRings][ringPlanes * planeStride + 8];
alignas(4096) float teamHandedPlanes[maxTeamRings][handedSlots][planeElements];
alignas(4096) float neighbourPlanes[maxTeamRings][2][planeElements];
alignas(4096) float handedPlanes[maxTeamRings][planeElements];
static_assert(workers::planeSingles == planeElements, "a boundary plane is a plane of the fields");

}  // namespace relax19::bench
