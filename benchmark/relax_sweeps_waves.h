#pragma once
// How many sweeps the fast sweeps do together as one wave, chosen at
// start-up from what the processor reports of its caches.

namespace relax19::bench {

// Bytes of one core's second-level cache and of the last-level cache; 0
// where the processor does not say.
struct ProcessorCaches {
    long long secondLevel;
    long long lastLevel;
};

// What this processor reports (on x86 through CPUID; nothing elsewhere).
ProcessorCaches processorCaches();

// The wave length for those caches: 1 .. maxWaveLength.
int waveLengthForCaches(const ProcessorCaches& caches);

}  // namespace relax19::bench
