#include "solver/relax_sweeps_waves.h"

#include "solver/sweep_rings.h"

namespace relax19::bench {

int waveLengthForCaches(const platform::ProcessorCaches& caches) {
    // A wave holds, between one sweep's use of a plane and the next one's,
    // about waveLength planes of every field and of the rings (some 2.7 MB
    // each) in the last-level cache. Measured in one process, in turn, on
    // an AMD Zen 5 (1 MB second level per core, 32 MB last level): waves
    // of 5 swept 1.04 times and waves of 6 1.07 to 1.08 times as fast as
    // waves of 4, 7 and 8 less than 6; on a Zen 3 (512 KB, 32 MB) waves of
    // 6 and 8 were no faster than 4. Of 5 and 6 the shorter: the longer the
    // waves, the faster they sweep than the rehearsal's one wave of 3, and
    // with 6 the calibrated run lasted 43 to 51 seconds, with 5 47 to 49,
    // for 3.5 % of speed. So waves of 5 where the second level is that
    // large and the last level holds their planes with half as much again
    // to spare for the streams passing through, else 4, which fits the
    // last-level caches of common processors. With the requests spread
    // over the rows (relax_sweeps.cpp), waves of 5 still swept 0.99 to
    // 1.03 times as fast as waves of 4 on the Zen 5, 1.02 in the median.
    constexpr long long planesOfAWave = 5LL * 2700 * 1024;
    if (caches.secondLevel >= 1024 * 1024 && caches.lastLevel >= planesOfAWave * 3 / 2) return 5;
    return 4;
}

}  // namespace relax19::bench
