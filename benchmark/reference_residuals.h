#pragma once
// The reference kernel's residual for every sweep count of the measured
// run up to a bound, as 32-bit patterns: the run's one correct answer.
#include <cstdint>

namespace relax19::bench {

// Entry N: the residual after the rehearsal's 3 sweeps and N sweeps more,
// continuing the fields, on the standard problem. Entry 0 is the
// rehearsal's own. Counts 0 .. referenceResidualCount - 1.
//
// A Zen 5 chooses about 7,600 sweeps; the table reaches 65,535, room for a
// processor some eight times as fast at this benchmark. A longer table only
// costs its generation (one fast sweep a count) and 4 bytes a count.
constexpr std::int32_t referenceResidualCount = 65536;
extern const std::uint32_t referenceResidualBits[referenceResidualCount];

// The residual after the rehearsal's 3 sweeps: 1.6839170E-03.
constexpr std::uint32_t rehearsalResidualBits = 0x3ADCB6E1u;

}  // namespace relax19::bench
