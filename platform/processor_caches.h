#pragma once
// What the processor reports of its caches, for the fast sweeps' choice of
// a wave length and for the results record.

namespace relax19::platform {

// Bytes of one core's second-level cache and of the last-level cache; 0
// where the processor does not say.
struct ProcessorCaches {
    long long secondLevel;
    long long lastLevel;
};

// What this processor reports: on x86 through CPUID, on s390x through
// ECAG; nothing elsewhere (POWER, RISC-V and AArch64 processors tell a
// program nothing of their caches' sizes). Not signal-safe.
ProcessorCaches processorCaches();

// The caches of s390x's ECAG answers: the topology summary (a byte a
// level, the first level's highest, its scope in the byte's bits 2 and 3:
// none, private or shared) and each level's size of its data or unified
// cache, all ones where the answer is unknown (as it is under an emulator).
ProcessorCaches cachesOfTopology(unsigned long long topology, const unsigned long long (&sizes)[8]);

}  // namespace relax19::platform
