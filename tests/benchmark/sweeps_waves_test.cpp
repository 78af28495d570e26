// The wave length chosen from the processor's caches.
#include "benchmark/relax_sweeps_paths.h"
#include "benchmark/relax_sweeps_waves.h"
#include "benchmark/sweep_rings.h"

#include <gtest/gtest.h>

namespace {

using namespace relax19::bench;

constexpr long long kb = 1024;
constexpr long long mb = 1024 * kb;

TEST(SweepsWaves, LengthByCaches) {
    const struct {
        ProcessorCaches caches;
        int waveLength;
    } cases[] = {
        {{0, 0}, 4},                // nothing reported
        {{512 * kb, 32 * mb}, 4},   // a second level of half a megabyte (AMD Zen 3)
        {{1 * mb, 32 * mb}, 5},     // AMD Zen 4 and 5
        {{2 * mb, 36 * mb}, 5},     // larger second levels
        {{1 * mb, 16 * mb}, 4},     // a last level too small for five sweeps' planes
        {{1 * mb, 19 * mb}, 4},
        {{2 * mb, 20 * mb}, 5},     // just large enough
        {{1 * mb, 0}, 4},           // no last level reported
        {{256 * kb, 8 * mb}, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(waveLengthForCaches(c.caches), c.waveLength)
            << c.caches.secondLevel << " B second level, " << c.caches.lastLevel << " B last level";
    }
}

TEST(SweepsWaves, ChosenLengthIsTheOneForThisProcessorsCaches) {
    const ProcessorCaches caches = processorCaches();
    EXPECT_EQ(chosenWaveLength(), waveLengthForCaches(caches));
    EXPECT_GE(chosenWaveLength(), 1);
    EXPECT_LE(chosenWaveLength(), maxWaveLength);
    // What is reported is a size or nothing, the last level at least the second.
    EXPECT_GE(caches.secondLevel, 0);
    if (caches.lastLevel > 0) {
        EXPECT_GE(caches.lastLevel, caches.secondLevel);
    }
    RecordProperty("second_level_bytes", std::to_string(caches.secondLevel));
    RecordProperty("last_level_bytes", std::to_string(caches.lastLevel));
}

}  // namespace
