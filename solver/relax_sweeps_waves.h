#pragma once
// How many sweeps the fast sweeps do together as one wave, chosen at
// start-up from what the processor reports of its caches.
#include "platform/processor_caches.h"

namespace relax19::bench {

// The wave length for those caches: 1 .. maxWaveLength.
int waveLengthForCaches(const platform::ProcessorCaches& caches);

// The sweeps each thread of a team of `threads` does in turn, 1 .. 5.
int teamWaveLengthFor(int threads);

}  // namespace relax19::bench
