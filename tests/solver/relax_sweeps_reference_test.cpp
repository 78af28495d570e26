/*
 * Checks relaxSweepsReference by its effect on the shared gridFields. One test runs the standard
 * problem and looks at the points a sweep must leave alone; the other runs a small random fixture
 * and compares the results with recorded bit patterns. The sweeps work on global fields and
 * extents, so each test sets these up before it sweeps. A disabled test prints the recorded values
 * in the form the include file needs.
 */
#include "solver/grid_fields.h"
#include "solver/relax_sweeps.h"

#include "tests/support/golden_fixture.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace relax19::bench;
using testing_support::bitsOf;

TEST(ReferenceSweeps, StandardProblemKeepsBoundariesAndUnusedElements) {
    testing_support::setStandardProblem();
    float gosa = 0.0f;
    const std::int32_t sweeps = 2;
    relaxSweepsReference(sweeps, gosa);
    const GridFields& f = gridFields;
    // Walks the allocated extents, not just the used ones, so that a write past imax, jmax or kmax
    // is caught. Comparing bits with 0u also rejects a negative zero, which == would accept.
    for (int k = 1; k <= mkmax; ++k)
        for (int j = 1; j <= mjmax; ++j)
            for (int i = 1; i <= mimax; ++i) {
                const std::size_t p = at(i, j, k);
                const bool unused = i > imax || j > jmax || k > kmax;
                const bool interior = i >= 2 && i < imax && j >= 2 && j < jmax && k >= 2 && k < kmax;
                if (unused) {
                    ASSERT_EQ(bitsOf(f.solution[p]), 0u);
                    ASSERT_EQ(bitsOf(f.nextSolution[p]), 0u);
                    ASSERT_EQ(bitsOf(f.mask[p]), 0u);
                } else if (!interior) {
                    // The division is done in double and rounded once to single. The divisor fits
                    // kmax = 128: the plane k = 1 starts at 0 and the plane k = 128 at 1.
                    const float initial = static_cast<float>(static_cast<double>((k - 1) * (k - 1)) / (127.0 * 127.0));
                    ASSERT_EQ(bitsOf(f.solution[p]), bitsOf(initial)) << i << ' ' << j << ' ' << k;
                    ASSERT_EQ(bitsOf(f.nextSolution[p]), 0u);
                }
            }
    EXPECT_EQ(f.solution[at(5, 5, 1)], 0.0f);
    EXPECT_EQ(f.solution[at(5, 5, kmax)], 1.0f);
}

// The golden fixture: 9 x 6 x 5 used points (rows of seven interior points:
// one run of five, then two single points), random contents from seed 42,
// three sweeps. The values below were printed once by the disabled test
// PrintGoldenFixture from the reference built with the project's flags
// (-O3 -ffp-contract=off); they pin every element a sweep changes.
#include "tests/solver/golden_fixture_values.inc"

TEST(ReferenceSweeps, GoldenFixturePinsEveryFieldElement) {
    testing_support::fillRandomFixture(9, 6, 5, 42);
    // Taken after the fill and before the sweeps, as the comparison at the end needs the untouched
    // contents.
    const auto before = testing_support::takeAllFields();
    float gosa = 0.0f;
    const std::int32_t sweeps = 3;
    relaxSweepsReference(sweeps, gosa);
    EXPECT_EQ(bitsOf(gosa), goldenGosa);
    // Counts the used points with i running fastest, 9 x 6 x 5 = 270 in all; the printing test
    // must walk them in the same order.
    int index = 0;
    for (int k = 1; k <= kmax; ++k)
        for (int j = 1; j <= jmax; ++j)
            for (int i = 1; i <= imax; ++i, ++index) {
                ASSERT_EQ(bitsOf(gridFields.solution[at(i, j, k)]), goldenSolution[index]) << i << ' ' << j << ' ' << k;
                ASSERT_EQ(bitsOf(gridFields.nextSolution[at(i, j, k)]), goldenNextSolution[index]) << i << ' ' << j << ' ' << k;
            }
    // Nothing else moved: coefficients, source, mask, and every element
    // outside the used extents.
    const auto after = testing_support::takeAllFields();
    // The snapshot is one flat array, field after field, so these offsets depend on the order in
    // which takeAllFields stores them: ten fields come before solution and thirteen before
    // nextSolution.
    const std::size_t solutionStart = 10 * fieldElements;
    const std::size_t nextStart = 13 * fieldElements;
    for (std::size_t p = 0; p < after.size(); ++p) {
        if ((p >= solutionStart && p < solutionStart + fieldElements) || p >= nextStart) continue;
        ASSERT_EQ(bitsOf(after[p]), bitsOf(before[p])) << p;
    }
}

// GoogleTest skips names that begin with DISABLED_ unless told to run them. Extents, seed and
// sweep count must equal those of the golden test, or the printed values describe another fixture.
TEST(ReferenceSweeps, DISABLED_PrintGoldenFixture) {
    testing_support::fillRandomFixture(9, 6, 5, 42);
    float gosa = 0.0f;
    const std::int32_t sweeps = 3;
    relaxSweepsReference(sweeps, gosa);
    std::printf("constexpr std::uint32_t goldenGosa = 0x%08Xu;\n", bitsOf(gosa));
    for (const char* name : {"goldenSolution", "goldenNextSolution"}) {
        const float* field = std::strcmp(name, "goldenSolution") == 0 ? gridFields.solution : gridFields.nextSolution;
        std::printf("constexpr std::uint32_t %s[] = {", name);
        int index = 0;
        for (int k = 1; k <= kmax; ++k)
            for (int j = 1; j <= jmax; ++j)
                for (int i = 1; i <= imax; ++i, ++index)
                    std::printf("%s0x%08Xu,", index % 6 == 0 ? "\n    " : " ", bitsOf(field[at(i, j, k)]));
        std::printf("\n};\n");
    }
}

}  // namespace
