// The wave length chosen from the processor's caches.
#include "solver/relax_sweeps_paths.h"
#include "solver/relax_sweeps_waves.h"
#include "solver/sweep_rings.h"

#include <gtest/gtest.h>

namespace {

using namespace relax19::bench;
using relax19::platform::cachesOfTopology;
using relax19::platform::ProcessorCaches;
using relax19::platform::processorCaches;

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

// One thread's longest waves while the team's rings beyond the one
// thread's stay within a tenth of the fields.
TEST(SweepsWaves, TeamWaveLengthByThreadsWithinATenthMoreStorage) {
    const struct {
        int threads;
        int waveLength;
    } cases[] = {{1, 5}, {2, 5}, {4, 5}, {6, 5}, {7, 4}, {8, 4}, {13, 2}, {15, 2}, {16, 2}, {17, 1}, {126, 1}};
    for (const auto& c : cases) EXPECT_EQ(teamWaveLengthFor(c.threads), c.waveLength) << c.threads << " threads";
    for (int threads = 1; threads <= 126; ++threads) {
        const int wave = teamWaveLengthFor(threads);
        if (wave == 1) continue;
        const double beyondOneThread = static_cast<double>(threads * wave - maxWaveLength) * ringBytes;
        EXPECT_LE(beyondOneThread, sizeof(GridFields) / 10.0) << threads << " threads, waves of " << wave;
    }
}

// s390x's answers, as its processors give them: a level's scope in its
// byte of the topology, the sizes by level; all ones for what is unknown.
TEST(SweepsWaves, CachesOfS390Topology) {
    const unsigned long long unknown = ~0ULL;
    const struct {
        const char* label;
        unsigned long long topology;
        unsigned long long sizes[8];
        ProcessorCaches caches;
    } cases[] = {
        // z15: private first and second levels of separate instruction and
        // data caches, shared unified third and fourth levels.
        {"z15", 0x04040B0B00000000ULL, {128 * kb, 4 * mb, 256 * mb, 960 * mb, unknown, unknown, unknown, unknown},
         {4 * mb, 960 * mb}},
        // A second level of 2 MB, a shared unified third level of 64 MB.
        {"three levels", 0x04040B0000000000ULL, {96 * kb, 2 * mb, 64 * mb, 0, 0, 0, 0, 0}, {2 * mb, 64 * mb}},
        {"only a first level", 0x0400000000000000ULL, {64 * kb, 0, 0, 0, 0, 0, 0, 0}, {0, 0}},
        // An emulator knows nothing.
        {"unknown", unknown, {unknown, unknown, unknown, unknown, unknown, unknown, unknown, unknown}, {0, 0}},
        {"levels without a size", 0x0404080000000000ULL,
         {unknown, unknown, unknown, unknown, unknown, unknown, unknown, unknown}, {0, 0}},
    };
    for (const auto& c : cases) {
        const ProcessorCaches caches = cachesOfTopology(c.topology, c.sizes);
        EXPECT_EQ(caches.secondLevel, c.caches.secondLevel) << c.label;
        EXPECT_EQ(caches.lastLevel, c.caches.lastLevel) << c.label;
    }
    EXPECT_EQ(waveLengthForCaches(cachesOfTopology(cases[0].topology, cases[0].sizes)), 5);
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
