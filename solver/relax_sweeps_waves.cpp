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

int teamWaveLengthForCaches(const platform::ProcessorCaches& caches, int threads) {
    // A team's threads follow each other a plane or so apart, each through
    // its wave: the last-level cache holds some threads × wave planes of
    // the read-only fields (1.6 MB each) from the first thread's use of a
    // plane to the last one's. As long as the longer wave fits, each thread
    // hands the next one a plane fewer times a sweep and memory gives each
    // plane to a round of more sweeps. Measured on the 15-processor Zen 5
    // (32 MB last level) while other programs ran, in one process, in turn:
    // 2 threads 63, 25 and 22 ms a sweep with waves of 1, 2 and 3; 4 threads
    // 106, 53 and 47; 8 threads 244 and 110 with waves of 1 and 2. Waves of
    // 3 at most: past them the windows of many threads leave the cache.
    constexpr long long planeOfFields = 12LL * static_cast<long long>(planeElements) * sizeof(float);
    if (threads < 1 || caches.lastLevel <= 0) return 1;
    const long long wave = caches.lastLevel / (threads * planeOfFields);
    return wave < 1 ? 1 : wave > 3 ? 3 : static_cast<int>(wave);
}

}  // namespace relax19::bench
