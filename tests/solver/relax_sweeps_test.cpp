// The fast sweeps against the reference, bit for bit on whole fields, on
// every instruction-set path and wave length (a path this processor
// cannot run is reported skipped, with what it lacks).
#include "solver/grid_fields.h"
#include "solver/relax_sweeps.h"

#include "tests/support/golden_fixture.h"
#include "tests/support/sweeps_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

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
    // Kept from call to call: new pages for each would cost more than the
    // small fixtures' sweeps.
    static testing_support::SweepState start, reference;
    testing_support::takeSweepState(start);
    float referenceGosa = 0.5f;
    relaxSweepsReference(sweeps, referenceGosa);
    testing_support::takeSweepState(reference);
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
            if (seed == 1)
                testing_support::fillRandomFixture(e[0], e[1], e[2], seed++);
            else
                testing_support::refillRandomFixture(e[0], e[1], e[2], seed++);
            // What an earlier call left in nextSolution: the call's last
            // sweep must store every interior point there, and only those.
            std::fill_n(gridFields.nextSolution, fieldElements, -3.0f);
            char what[64];
            std::snprintf(what, sizeof what, "%d x %d x %d", e[0], e[1], e[2]);
            expectSameAsReference(GetParam().sweeps, sweeps, what);
        }
    }
}

// The fixtures above after the first are refilled, not made anew: the
// same fields, every byte, as a fixture made from scratch, after a larger
// one that sweeps have run on.
TEST(RandomFixtures, RefilledAsMadeAnew) {
    testing_support::fillRandomFixture(37, 11, 7, 3);
    float gosa = 0.0f;
    relaxSweepsReference(2, gosa);
    testing_support::refillRandomFixture(9, 13, 5, 4);
    const auto refilled = testing_support::takeAllFields();
    testing_support::fillRandomFixture(9, 13, 5, 4);
    EXPECT_TRUE(refilled == testing_support::takeAllFields());
    EXPECT_EQ(imax, 9);
    EXPECT_EQ(jmax, 13);
    EXPECT_EQ(kmax, 5);
}

// Rows whose squared corrections are chosen one by one: every coefficient
// zero but diagInverse one, solution zero, so a point's correction is its
// source value and its square is exact. The rows walk the residual through
// what summing the runs of a row apart from each other must get right: a
// run that lands exactly halfway between two singles while the residual's
// last bit is odd, runs of every rounding, a row that leaves the residual's
// binade, squares in every lane of a block of runs, and the rows' last
// runs and points after their blocks.
TEST_P(FastSweeps, ResidualOfRowsChosenPointByPointMatchesReference) {
    SKIP_IF_NOT_RUNNABLE(GetParam());
    for (const int rowPoints : {40, 48, 93}) {
        testing_support::fillRandomFixture(rowPoints + 2, 14, 3, 11);
        GridFields& f = gridFields;
        for (int c = 0; c < 10; ++c) std::fill_n(f.coeff[c], fieldElements, c == diagInverse ? 1.0f : 0.0f);
        std::fill_n(f.solution, fieldElements, 0.0f);
        std::fill_n(f.mask, fieldElements, 1.0f);
        std::fill_n(f.source, fieldElements, 0.0f);
        auto source = [&](int point, int j) -> float& { return f.source[at(2 + point, j, 2)]; };
        source(0, 2) = 1.0f;                       // gosa 1
        source(0, 3) = 5.0f * 0x1p-13f;            // gosa 1 + 3 ulp: its last bit odd
        source(28, 4) = 0x1p-12f;                  // a run's sum from 1 exactly halfway
        std::uint32_t seed = 7;
        auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
        for (int j = 5; j <= 12; ++j)
            for (int point = 0; point < rowPoints; ++point) {
                // Squares from far below the residual's last bit to a few of them.
                const float mantissa = 1.0f + static_cast<float>(next() >> 9) * 0x1p-23f;
                source(point, j) = std::ldexp(mantissa, -11 - static_cast<int>(next() % 6));
            }
        source(7, 8) = 1.0f;    // out of the binade, up to 2 and beyond
        source(39, 10) = 0x1p-11f * 3.0f;  // in the last lane of the block
        for (const std::int32_t sweeps : {1, 2}) {
            std::fill_n(f.solution, fieldElements, 0.0f);
            char what[64];
            std::snprintf(what, sizeof what, "rows of %d points", rowPoints);
            expectSameAsReference(GetParam().sweeps, sweeps, what);
        }
    }
}

// Zeros of both signs carried as the reference carries them, whatever the
// factor: every coefficient zero but diagInverse one, so a point's sum is
// a chain of signed zeros and its source, and the centres and sources
// zeros of both signs and ones between them, in every lane. A factor of
// -0 keeps a centre of -0 where the correction is positive; infinity and
// NaN make and carry NaNs.
TEST_P(FastSweeps, SignedZerosAndFactorsOfEverySignMatchReference) {
    SKIP_IF_NOT_RUNNABLE(GetParam());
    const float factors[] = {-0.0f, 0.0f, -0.8f, 0.8f, std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};
    const float centres[] = {-0.0f, 0.0f, -0.0f, 1.0f, 0.0f, -0.0f, -1.0f};
    const float sources[] = {1.0f, -0.0f, 0.0f, -1.0f, 1.0f, -0.0f};
    for (const int e : {3, 14}) {
        testing_support::fillRandomFixture(e, e == 3 ? 3 : 5, e == 3 ? 3 : 4, 5);
        GridFields& f = gridFields;
        for (int c = 0; c < 10; ++c) std::fill_n(f.coeff[c], fieldElements, c == diagInverse ? 1.0f : 0.0f);
        std::fill_n(f.mask, fieldElements, 1.0f);
        if (e == 3) {
            // One point: a centre of -0 and a source of 1 in zeros.
            std::fill_n(f.solution, fieldElements, 0.0f);
            std::fill_n(f.source, fieldElements, 0.0f);
            f.solution[at(2, 2, 2)] = -0.0f;
            f.source[at(2, 2, 2)] = 1.0f;
        } else {
            for (int k = 1; k <= kmax; ++k)
                for (int j = 1; j <= jmax; ++j)
                    for (int i = 1; i <= imax; ++i) {
                        const std::size_t n = at(i, j, k);
                        f.solution[n] = centres[n % 7];
                        f.source[n] = sources[n % 6];
                    }
        }
        const auto start = testing_support::takeSweepState();
        for (const float factor : factors) {
            relaxFactor = factor;
            char what[64];
            std::snprintf(what, sizeof what, "%d points a row, factor %g (bits %08X)", e - 2,
                          static_cast<double>(factor), bitsOf(factor));
            for (const std::int32_t sweeps : {1, 6}) {
                testing_support::restoreSweepState(start);
                expectSameAsReference(GetParam().sweeps, sweeps, what);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, FastSweeps, testing::ValuesIn(testing_support::fastSweepsKernels()),
                         [](const testing::TestParamInfo<SweepsKernel>& info) { return info.param.name; });

}  // namespace
