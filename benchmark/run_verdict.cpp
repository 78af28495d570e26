/*
 * Compares the residuals of the rehearsal and the measured run with stored reference bits and
 * combines the two checks into one verdict. The sweep count picks the measured run's reference
 * from a table.
 */
#include "benchmark/run_verdict.h"

#include "benchmark/reference_residuals.h"

#include <cstring>

namespace relax19::bench {

std::uint32_t bitsOf(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

RunVerdict judgeRun(float rehearsalGosa, std::int32_t count, float measuredGosa) {
    RunVerdict verdict {};
    verdict.rehearsalReferenceBits = rehearsalResidualBits;
    verdict.rehearsal = bitsOf(rehearsalGosa) == rehearsalResidualBits ? Check::valid : Check::invalid;
    // A negative count uses entry 0, the same as no sweeps.
    const std::int32_t sweeps = count < 0 ? 0 : count;
    // The last usable index is referenceResidualCount - 1; a count equal to it is already
    // unchecked.
    if (sweeps < referenceResidualCount) {
        verdict.measuredReferenceBits = referenceResidualBits[sweeps];
        verdict.measured = bitsOf(measuredGosa) == verdict.measuredReferenceBits ? Check::valid : Check::invalid;
    } else {
        verdict.measured = Check::unchecked;
    }
    // Invalid outranks unchecked: a wrong rehearsal fails the run even where the measured residual
    // has no reference.
    if (verdict.rehearsal == Check::invalid || verdict.measured == Check::invalid)
        verdict.overall = Check::invalid;
    else if (verdict.measured == Check::unchecked)
        verdict.overall = Check::unchecked;
    else
        verdict.overall = Check::valid;
    return verdict;
}

const char* checkName(Check check) {
    switch (check) {
        case Check::valid: return "valid";
        case Check::invalid: return "invalid";
        case Check::unchecked: return "unchecked";
    }
    return "unchecked";
}

}  // namespace relax19::bench
