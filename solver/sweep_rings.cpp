#include "solver/sweep_rings.h"

namespace relax19::bench {

alignas(4096) double sweepRings[maxWaveLength][ringPlanes * planeStride + 8];
alignas(4096) double teamRings[maxTeamRings][ringPlanes * planeStride + 8];
alignas(4096) float neighbourPlanes[maxTeamRings][2][planeElements];
alignas(4096) float handedPlanes[maxTeamRings][planeElements];

}  // namespace relax19::bench
