#pragma once
// Whether a run's results are those of a correct computation: its two
// residuals against the reference kernel's, bit for bit.
#include <cstdint>

namespace relax19::bench {

enum class Check { valid, invalid, unchecked };

struct RunVerdict {
    Check overall;    // invalid if either check fails, else unchecked if one is, else valid
    Check rehearsal;  // the rehearsal's residual against its one correct value
    Check measured;   // the measured run's against the table; unchecked beyond it
    std::uint32_t rehearsalReferenceBits;
    std::uint32_t measuredReferenceBits;  // 0 where unchecked
};

// The measured run continues the rehearsal's fields for `count` sweeps; a
// count below 1 sweeps nothing and leaves the rehearsal's residual.
RunVerdict judgeRun(float rehearsalGosa, std::int32_t count, float measuredGosa);

const char* checkName(Check check);

std::uint32_t bitsOf(float value);

}  // namespace relax19::bench
