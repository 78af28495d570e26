#include "benchmark/sweep_rings.h"

namespace relax19::bench {

alignas(4096) double sweepRings[waveLength][3 * planeStride];

}  // namespace relax19::bench
