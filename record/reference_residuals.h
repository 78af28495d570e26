#pragma once
// The reference kernel's results for every sweep count of the measured
// run: its residual, as 32-bit patterns, and its solution field's digest,
// the run's one correct answer.
#include <cstdint>

namespace relax19::bench {

// Entry N: the residual after the rehearsal's 3 sweeps and N sweeps more,
// continuing the fields, on the standard problem. Entry 0 is the
// rehearsal's own. Counts 0 .. referenceResidualCount - 1; from
// referenceCheckedCount on every entry is the same.
//
// A Zen 5 chooses about 7,600 sweeps. A table costs its generation (a
// fast sweep and a digest a count) and its bytes: 4 a count for the
// residuals, 8 for the digests, which therefore stop where the fields do.
constexpr std::int32_t referenceResidualCount = 65536;
extern const std::uint32_t referenceResidualBits[referenceResidualCount];

// From this count on, a sweep gives back the fields it was given: every
// count's residual and fields are this one's, and no check can tell them
// apart. Below it, no two counts have the same residual and digest.
constexpr std::int32_t referenceCheckedCount = 51904;

// Entry N: the solution field's digest (solutionDigest) after the
// rehearsal's 3 sweeps and N sweeps more, up to referenceCheckedCount,
// whose entry is that of every count beyond.
extern const std::uint64_t referenceSolutionDigests[referenceCheckedCount + 1];

// The residual after the rehearsal's 3 sweeps: 1.6839170E-03.
constexpr std::uint32_t rehearsalResidualBits = 0x3ADCB6E1u;

}  // namespace relax19::bench
