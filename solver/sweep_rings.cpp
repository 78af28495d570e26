#include "solver/sweep_rings.h"

namespace relax19::bench {

alignas(4096) double sweepRings[maxWaveLength][ringPlanes * planeStride + 8];
alignas(4096) double teamRings[maxTeamRings][ringPlanes * planeStride + 8];

}  // namespace relax19::bench
