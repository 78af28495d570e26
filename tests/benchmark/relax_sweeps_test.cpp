// The fast sweeps against the reference, bit for bit on whole fields, on
// every instruction-set path and wave length (a path this processor
// cannot run is reported skipped, with what it lacks).
#include "benchmark/grid_fields.h"
#include "benchmark/relax_sweeps.h"

#include "tests/support/golden_fixture.h"
#include "tests/support/sweeps_kernels.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace relax19::bench;
using testing_support::bitsOf;
using testing_support::SweepsKernel;

// Runs both kernels from the same state and compares solution,
// nextSolution and the residual bit for bit. The fixtures hold finite
// values only: there a fused multiply-add of two widened single-precision
// factors and the separate product and sum give the same bits; which
// payload a NaN operand would pass on is no part of what is compared.
void expectSameAsReference(const std::function<void(const std::int32_t&, float&)>& fast, std::int32_t sweeps, const char* what) {
    const auto start = testing_support::takeSweepState();
    float referenceGosa = 0.5f;
    relaxSweepsReference(sweeps, referenceGosa);
    const auto reference = testing_support::takeSweepState();
    testing_support::restoreSweepState(start);
    float fastGosa = 0.5f;
    fast(sweeps, fastGosa);
    EXPECT_EQ(bitsOf(fastGosa), bitsOf(referenceGosa)) << what << ", " << sweeps << " sweeps";
    const bool sameSolution =
        std::memcmp(gridFields.solution, reference.solution.data(), sizeof gridFields.solution) == 0;
    const bool sameNext =
        std::memcmp(gridFields.nextSolution, reference.nextSolution.data(), sizeof gridFields.nextSolution) == 0;
    EXPECT_TRUE(sameSolution) << what << ", " << sweeps << " sweeps";
    EXPECT_TRUE(sameNext) << what << ", " << sweeps << " sweeps";
}

class FastSweeps : public testing::TestWithParam<SweepsKernel> {};

TEST_P(FastSweeps, StandardProblemMatchesReference) {
    SKIP_IF_NOT_RUNNABLE(GetParam());
    for (const std::int32_t sweeps : {1, 2, 3, 7, 50}) {
        testing_support::setStandardProblem();
        expectSameAsReference(GetParam().sweeps, sweeps, "standard problem");
    }
}

TEST_P(FastSweeps, RandomFixturesOfEveryShapeMatchReference) {
    SKIP_IF_NOT_RUNNABLE(GetParam());
    // Row lengths from 1 to 14 interior points cover every remainder of the
    // vector width and of the runs of five; the last is the full extent.
    const int extents[][3] = {{3, 3, 3},  {4, 5, 4},   {5, 4, 6},   {6, 7, 3},   {7, 3, 5},   {8, 6, 4},
                              {9, 6, 5},  {10, 5, 7},  {11, 4, 4},  {12, 9, 3},  {13, 7, 6},  {14, 3, 9},
                              {15, 8, 5}, {16, 4, 3},  {37, 11, 7}, {257, 5, 4}, {255, 129, 3}, {2, 8, 8},
                              {8, 2, 8},  {8, 8, 2}};
    std::uint32_t seed = 1;
    for (const auto& e : extents) {
        // Counts that end in the middle of a wave of sweeps and after one.
        for (const std::int32_t sweeps : {1, 2, 4, 5, 8, 9, 17}) {
            testing_support::fillRandomFixture(e[0], e[1], e[2], seed++);
            // What an earlier call left in nextSolution: the call's last
            // sweep must store every interior point there, and only those.
            std::fill_n(gridFields.nextSolution, fieldElements, -3.0f);
            char what[64];
            std::snprintf(what, sizeof what, "%d x %d x %d", e[0], e[1], e[2]);
            expectSameAsReference(GetParam().sweeps, sweeps, what);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, FastSweeps, testing::ValuesIn(testing_support::fastSweepsKernels()),
                         [](const testing::TestParamInfo<SweepsKernel>& info) { return info.param.name; });

}  // namespace
