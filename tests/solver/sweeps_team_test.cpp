// The sweeps shared by a team of threads against one thread's, bit for bit
// on whole fields: every count of sweeps from 1 to 11, calls that follow
// each other as the rehearsal and the measured run do, and small random
// fixtures of every shape against the reference, on every path this
// processor runs. One team a test process: its threads run until it ends.
#include "platform/worker_threads.h"
#include "solver/grid_fields.h"
#include "solver/relax_sweeps.h"
#include "solver/relax_sweeps_paths.h"
#include "workers/team.h"

#include "tests/support/golden_fixture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace relax19::bench;
using testing_support::bitsOf;
namespace workers = relax19::workers;

// The team of `threads`, each on a processor of its own where the process
// has that many, else wherever the system puts them.
void startTeamOf(int threads) {
    int processors[workers::maxThreads];
    const int inMask = relax19::platform::processorsInAffinity(processors, workers::maxThreads);
    if (inMask < threads)
        for (int t = 0; t < threads; ++t) processors[t] = -1;
    ASSERT_TRUE(workers::startTeam(threads, processors));
    ASSERT_EQ(workers::teamThreads(), threads);
}

int processorsOfProcess() {
    int processors[workers::maxThreads];
    const int inMask = relax19::platform::processorsInAffinity(processors, workers::maxThreads);
    return inMask > 1 ? inMask : 2;
}

struct Outcome {
    float gosa;
    testing_support::SweepState state;
};

// The calls in turn from the fields as they are, as one thread's waves or
// as the team; the fields and the last call's residual.
void sweepInTurn(const SweepsPath& path, bool asTeam, std::initializer_list<std::int32_t> calls, Outcome& outcome) {
    float gosa = 0.5f;
    for (const std::int32_t count : calls) {
        if (asTeam)
            path.teamSweeps(count, gosa);
        else
            path.sweeps(count, gosa, chosenWaveLength());
    }
    outcome.gosa = gosa;
    testing_support::takeSweepState(outcome.state);
}

void expectSame(const Outcome& team, const Outcome& one, const std::string& what) {
    EXPECT_EQ(bitsOf(team.gosa), bitsOf(one.gosa)) << what;
    EXPECT_TRUE(team.state.solution == one.state.solution) << what << ": solution";
    EXPECT_TRUE(team.state.nextSolution == one.state.nextSolution) << what << ": nextSolution";
}

// The standard problem swept `count` times by one thread and by the team.
void expectTeamAsOneThread(const SweepsPath& path, std::int32_t count, const std::string& what) {
    static Outcome team, one;
    testing_support::setStandardProblem();
    sweepInTurn(path, false, {count}, one);
    testing_support::setStandardProblem();
    sweepInTurn(path, true, {count}, team);
    expectSame(team, one, what + ", " + std::to_string(count) + " sweeps");
}

class TeamSweeps : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
#if defined(RELAX19_TESTS_UNDER_EMULATOR) || defined(_WIN32)
        // An emulator runs a sweep in a second or more; under Wine a team
        // shares the processors with the rest of the tests. Two teams there
        // show the path's rows, the schedule and the system's threads and
        // waits; the others add time only.
        if (GetParam() != 2 && GetParam() != 3) GTEST_SKIP() << "teams of 2 and 3 threads only under an emulator or Wine";
#endif
        const int threads = GetParam() > 0 ? GetParam() : processorsOfProcess();
        startTeamOf(threads);
    }
};

// Counts 1 to 11 on the path this processor runs, the first and the
// eleventh on the others it can run too.
TEST_P(TeamSweeps, EveryCountOfTheStandardProblemAsOneThreadGives) {
    for (int n = 0; n < sweepsPathCount; ++n) {
        const SweepsPath& path = sweepsPaths[n];
        if (!path.runsHere()) continue;
        const bool chosen = &path == &chosenSweepsPath();
#if defined(RELAX19_TESTS_UNDER_EMULATOR)
        if (!chosen) continue;
        const std::vector<std::int32_t> counts {1, 4};
#elif defined(RELAX19_TESTS_UNDER_SANITIZER)
        if (!chosen) continue;
        const std::vector<std::int32_t> counts {1, 4, 11};
#else
        // Every count for the teams a round of which ends at each place of
        // a call's last sweeps; three for the others.
        const bool everyCount = chosen && (GetParam() == 2 || GetParam() == 3 || GetParam() == 8);
        const std::vector<std::int32_t> counts = everyCount ? std::vector<std::int32_t> {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}
                                                 : chosen   ? std::vector<std::int32_t> {1, 6, 11}
                                                            : std::vector<std::int32_t> {1, 11};
#endif
        for (const std::int32_t count : counts) expectTeamAsOneThread(path, count, path.name);
    }
}

// The run's two calls: the second goes on from the fields the first left.
TEST_P(TeamSweeps, CallsThatFollowEachOtherAsOneThreadGives) {
    static Outcome team, one;
    const SweepsPath& path = chosenSweepsPath();
    const std::int32_t rehearsal = 3 * workers::teamThreads();
#if defined(RELAX19_TESTS_UNDER_EMULATOR)
    for (const std::int32_t measured : {1}) {
#else
    for (const std::int32_t measured : {1, 7}) {
#endif
        testing_support::setStandardProblem();
        sweepInTurn(path, false, {rehearsal, measured}, one);
        testing_support::setStandardProblem();
        sweepInTurn(path, true, {rehearsal, measured}, team);
        expectSame(team, one, std::to_string(rehearsal) + " then " + std::to_string(measured) + " sweeps");
    }
}

// Each thread doing a wave of sweeps in turn before the next takes over:
// every place of a call's last sweep in a round and in a wave.
TEST_P(TeamSweeps, WavesOfSweepsAThreadAsOneThreadGives) {
    if (GetParam() != 2 && GetParam() != 3) GTEST_SKIP() << "teams of 2 and 3 threads show every place";
    const SweepsPath& path = chosenSweepsPath();
    const int kept = teamWaveLength;
    for (const int wave : {2, 3, 5}) {
        teamWaveLength = wave;
#if defined(RELAX19_TESTS_UNDER_EMULATOR) || defined(RELAX19_TESTS_UNDER_SANITIZER)
        const std::vector<std::int32_t> counts {wave + 1};
#else
        const std::vector<std::int32_t> counts {1, wave, wave + 1, 2 * wave * GetParam() + 1, 17};
#endif
        for (const std::int32_t count : counts) expectTeamAsOneThread(path, count, "waves of " + std::to_string(wave));
    }
    teamWaveLength = kept;
}

// Shapes where the team has more threads than planes, rows of a vector or
// less, and planes of a row or two.
TEST_P(TeamSweeps, RandomFixturesOfEveryShapeAsTheReferenceGives) {
    static testing_support::SweepState start;
    static Outcome team, reference;
    const struct {
        int imax, jmax, kmax;
    } shapes[] = {{9, 5, 4}, {3, 3, 3}, {40, 3, 17}, {17, 30, 6}, {100, 11, 40}, {6, 128, 3}, {256, 128, 128}};
    std::uint32_t seed = 11;
    for (const auto& shape : shapes) {
#if defined(RELAX19_TESTS_UNDER_EMULATOR) || defined(RELAX19_TESTS_UNDER_SANITIZER)
        // The reference's whole-field sweeps there take minutes; the team's
        // are held to one thread's above.
        if (shape.kmax == 128) continue;
#endif
        testing_support::fillRandomFixture(shape.imax, shape.jmax, shape.kmax, seed++);
        testing_support::takeSweepState(start);
        for (const std::int32_t count : {1, 2, 5, 9}) {
            testing_support::restoreSweepState(start);
            float gosa = 0.5f;
            relaxSweepsReference(count, gosa);
            reference.gosa = gosa;
            testing_support::takeSweepState(reference.state);
            testing_support::restoreSweepState(start);
            gosa = 0.5f;
            chosenSweepsPath().teamSweeps(count, gosa);
            team.gosa = gosa;
            testing_support::takeSweepState(team.state);
            expectSame(team, reference,
                       std::to_string(shape.imax) + " x " + std::to_string(shape.jmax) + " x " +
                           std::to_string(shape.kmax) + ", " + std::to_string(count) + " sweeps");
        }
    }
}

// 0 stands for every processor the process may run on.
INSTANTIATE_TEST_SUITE_P(Threads, TeamSweeps, testing::Values(1, 2, 3, 5, 7, 8, 13, 0),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param > 0 ? std::to_string(info.param) : std::string("EveryProcessor");
                         });

}  // namespace
