// The tables of the measured run's residuals and solution digests (written
// by tools/residual_table_generator.cpp) against the literal reference
// kernel on the standard problem: their first counts in full, sweep by
// sweep, and a sample further out. On a processor of the other byte order
// too: the digest is of values.
#include "record/reference_residuals.h"
#include "solver/relax_sweeps.h"
#include "record/solution_digest.h"

#include "tests/support/golden_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace relax19::bench;
using testing_support::bitsOf;

// Under an emulator of another processor (qemu), some twenty times slower
// (a sweep takes seconds where its floating point is emulated in software,
// as on ppc64le), fewer: the table is the same for every processor, and is
// held to the reference in full on the building one; there the point is
// that this processor's reference kernel gives its entries too, which a
// few dozen counts show as well as hundreds (every count is the same code).
// Under the memory and behaviour checkers, which make a sweep of the
// reference kernel some hundred times slower (three seconds), a few: every
// sweep makes the same accesses, and the fast sweeps reach the sample.
#if defined(RELAX19_TESTS_UNDER_EMULATOR)
constexpr std::int32_t countsInFull = 20;
// Past those: 23 fast sweeps in one call, in waves, the last one shorter.
const std::int32_t samples[] = {24};
#elif defined(RELAX19_TESTS_UNDER_SANITIZER)
constexpr std::int32_t countsInFull = 5;
const std::int32_t samples[] = {100};
#else
constexpr std::int32_t countsInFull = 300;
// Beyond these, the whole run of the end-to-end test holds the entry of
// its own count (some 7,600 on a Zen 5) to its verdict.
const std::int32_t samples[] = {1000, 2048};
#endif

// Entry 0 is the rehearsal's residual; entry N the one after N sweeps more.
TEST(ReferenceResiduals, FirstCountsSweepBySweep) {
    testing_support::setStandardProblem();
    float gosa = 0.0f;
    const std::int32_t rehearsal = 3;
    relaxSweepsReference(rehearsal, gosa);
    ASSERT_EQ(bitsOf(gosa), rehearsalResidualBits);
    ASSERT_EQ(referenceResidualBits[0], rehearsalResidualBits);
    ASSERT_EQ(solutionDigest(), referenceSolutionDigests[0]);
    const std::int32_t one = 1;
    for (std::int32_t count = 1; count <= countsInFull; ++count) {
        relaxSweepsReference(one, gosa);
        ASSERT_EQ(bitsOf(gosa), referenceResidualBits[count]) << count << " sweeps after the rehearsal";
        ASSERT_EQ(solutionDigest(), referenceSolutionDigests[count]) << count << " sweeps after the rehearsal";
    }
}

// Far out, the fields are brought there by the fast sweeps (bit for bit
// the reference's, as the solver tests show on every path), and the
// reference kernel makes the sweep whose residual the entry holds.
TEST(ReferenceResiduals, SampleFurtherOut) {
    testing_support::setStandardProblem();
    float gosa = 0.0f;
    const std::int32_t rehearsal = 3;
    relaxSweeps(rehearsal, gosa);
    std::int32_t done = 0;
    for (const std::int32_t sample : samples) {
        const std::int32_t before = sample - 1 - done;
        relaxSweeps(before, gosa);
        const std::int32_t one = 1;
        relaxSweepsReference(one, gosa);
        done = sample;
        EXPECT_EQ(bitsOf(gosa), referenceResidualBits[sample]) << sample << " sweeps after the rehearsal";
        EXPECT_EQ(solutionDigest(), referenceSolutionDigests[sample]) << sample << " sweeps after the rehearsal";
    }
}

// Where the fields stop changing, as the tables say it: the count before
// differs from it, and every residual from it on is its own.
TEST(ReferenceResiduals, FieldsStopChangingAtTheCheckedCount) {
    ASSERT_GT(referenceCheckedCount, 0);
    ASSERT_LT(referenceCheckedCount, referenceResidualCount);
    const std::int32_t last = referenceCheckedCount - 1;
    EXPECT_TRUE(referenceResidualBits[last] != referenceResidualBits[referenceCheckedCount] ||
                referenceSolutionDigests[last] != referenceSolutionDigests[referenceCheckedCount]);
    for (std::int32_t count = referenceCheckedCount; count < referenceResidualCount; ++count)
        ASSERT_EQ(referenceResidualBits[count], referenceResidualBits[referenceCheckedCount]) << count;
}

}  // namespace
