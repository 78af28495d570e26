// What every sweeps kernel promises, the reference and each fast path alike.
#include "solver/grid_fields.h"

#include "tests/support/golden_fixture.h"
#include "tests/support/sweeps_kernels.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

using namespace relax19::bench;
using testing_support::bitsOf;
using testing_support::SweepsKernel;

// Each test below runs once for every kernel that allSweepsKernels() returns, with the kernel as
// its parameter.
class SweepsContract : public testing::TestWithParam<SweepsKernel> {};

TEST_P(SweepsContract, KnownResidualsOfTheStandardProblem) {
    SKIP_IF_NOT_RUNNABLE(GetParam());
    const auto sweeps = GetParam().sweeps;
    testing_support::setStandardProblem();
    // Compared as bit patterns, so a kernel that rounds even one step differently fails. The
    // first, 0x3AE0721F, is about 0.0017124, and the values fall slowly from there.
    const std::uint32_t expected[] = {0x3AE0721Fu, 0x3ADE5B40u, 0x3ADCB6E1u};
    float gosa = -1.0f;
    for (const std::uint32_t bits : expected) {
        // The fields are not reset between these calls, so each sweep has to go on from what the
        // last one left.
        const std::int32_t one = 1;
        sweeps(one, gosa);
        EXPECT_EQ(bitsOf(gosa), bits);
    }
    // Three sweeps in one call give the third residual alone.
    testing_support::setStandardProblem();
    const std::int32_t three = 3;
    sweeps(three, gosa);
    EXPECT_EQ(bitsOf(gosa), 0x3ADCB6E1u);
}

TEST_P(SweepsContract, CountOfZeroOrBelowTouchesNothing) {
    SKIP_IF_NOT_RUNNABLE(GetParam());
    const auto sweeps = GetParam().sweeps;
    testing_support::fillRandomFixture(9, 6, 5, 3);
    const auto before = testing_support::takeAllFields();
    // INT32_MIN has no positive counterpart, so a kernel that negated the count would overflow
    // here.
    for (const std::int32_t count : {0, -1, -5, INT32_MIN}) {
        float gosa = 123.5f;
        sweeps(count, gosa);
        EXPECT_EQ(gosa, 123.5f) << count;
        EXPECT_TRUE(testing_support::allFieldsAre(before)) << count;
    }
}

TEST_P(SweepsContract, ExtentsWithoutInteriorGiveZeroAndChangeNothing) {
    SKIP_IF_NOT_RUNNABLE(GetParam());
    const auto sweeps = GetParam().sweeps;
    // Each row has an extent of at most 2, which leaves no point with neighbours on both sides in
    // that direction.
    const int extents[][3] = {{2, 6, 5}, {9, 2, 5}, {9, 6, 2}, {1, 1, 2}};
    for (const auto& e : extents) {
        if (&e == extents)
            testing_support::fillRandomFixture(e[0], e[1], e[2], 5);
        else
            testing_support::refillRandomFixture(e[0], e[1], e[2], 5);
        const auto before = testing_support::takeAllFields();
        float gosa = 7.0f;
        const std::int32_t count = 2;
        sweeps(count, gosa);
        // The bits must be those of positive zero: -0.0f would compare equal as a float but has
        // the bits 0x80000000.
        EXPECT_EQ(bitsOf(gosa), 0u) << e[0] << " x " << e[1] << " x " << e[2];
        EXPECT_TRUE(testing_support::allFieldsAre(before)) << e[0] << " x " << e[1] << " x " << e[2];
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, SweepsContract, testing::ValuesIn(testing_support::allSweepsKernels()),
                         [](const testing::TestParamInfo<SweepsKernel>& info) { return info.param.name; });

}  // namespace
