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

int teamWaveLengthFor(int threads) {
    // Each thread of a team reads the fields once for each wave of its
    // own, so the longer its wave the fewer bytes a sweep, and every sweep
    // of every thread's wave has a ring. Measured on the 15-processor
    // Zen 5, quiet, in one process, in turn, ms a sweep for waves of 1 .. 5
    // (one thread's waves of 5: 5.7 to 5.8):
    //   2 threads: -, 5.30, 4.65, 4.12, 3.76
    //   4 threads: -, 2.78, 2.37, 2.14, 2.03
    //   8 threads: -, 1.62, 1.49, 1.44, 1.44
    //  15 threads: 1.22, 0.90, 0.83
    // Longer was never slower. That machine's threads do not share a last
    // level (a line passes between most pairs of its processors in 300 to
    // 800 ns, between a few in 70 to 160), so no follower finds the
    // leader's planes there, and the waves of each thread decide. So the
    // longest wave, up to one thread's 5, whose rings beyond the one
    // thread's take a tenth of the fields at most: a team's storage stays
    // within 1.1 times one worker's.
    constexpr long long spareRings = static_cast<long long>(sizeof(GridFields) / 10 / ringBytes);
    if (threads < 1) return 1;
    const long long wave = (maxWaveLength + spareRings) / threads;
    return wave < 1 ? 1 : wave > maxWaveLength ? maxWaveLength : static_cast<int>(wave);
}

}  // namespace relax19::bench
