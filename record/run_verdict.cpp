#include "record/run_verdict.h"

#include "record/reference_residuals.h"

#include <cmath>
#include <cstring>

namespace relax19::bench {
namespace {

std::uint32_t bitsOf(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

RunVerdict judgeRun(const RunFigures& rehearsal, const RunFigures& measured, float score,
                    std::uint64_t solutionDigest) {
    RunVerdict verdict {};
    // A team's rehearsal is 3 sweeps for each worker: those past the 3 of
    // one worker's count in the table, where the measured run's do.
    const std::int64_t beyondThree = rehearsal.sweeps > 3 ? rehearsal.sweeps - 3 : 0;
    const auto entryOf = [](std::int64_t sweeps) {
        return static_cast<std::int32_t>(sweeps < referenceCheckedCount ? sweeps : referenceCheckedCount);
    };
    verdict.rehearsalBits = bitsOf(rehearsal.gosa);
    verdict.rehearsalReferenceBits = beyondThree == 0 ? rehearsalResidualBits
                                                       : referenceResidualBits[entryOf(beyondThree)];
    verdict.rehearsal = verdict.rehearsalBits == verdict.rehearsalReferenceBits ? Check::valid : Check::invalid;

    // From referenceCheckedCount on, a sweep gives back its fields: every
    // count there has that count's results, whatever the table's length.
    const std::int64_t sweeps = beyondThree + (measured.sweeps < 0 ? 0 : measured.sweeps);
    const std::int32_t entry = entryOf(sweeps);
    verdict.measuredBits = bitsOf(measured.gosa);
    verdict.measuredReferenceBits = referenceResidualBits[entry];
    verdict.solutionDigest = solutionDigest;
    verdict.measuredReferenceDigest = referenceSolutionDigests[entry];
    if (verdict.measuredBits != verdict.measuredReferenceBits || solutionDigest != verdict.measuredReferenceDigest)
        verdict.measured = Check::invalid;
    else
        verdict.measured = sweeps < referenceCheckedCount ? Check::valid : Check::unchecked;

    // No sweep measured, no time, a rate or score that is no number, or
    // one below zero (a clock stepped back): the figures measured nothing,
    // however right the fields.
    verdict.figuresBelowZero = std::signbit(measured.seconds) || std::signbit(measured.mflops) || std::signbit(score);
    const bool measuredSomething = measured.sweeps >= 1 && std::isfinite(measured.seconds) &&
                                   std::isfinite(measured.mflops) && std::isfinite(score) &&
                                   !verdict.figuresBelowZero;
    verdict.figures = measuredSomething ? Check::valid : Check::invalid;

    if (verdict.rehearsal == Check::invalid || verdict.measured == Check::invalid || verdict.figures == Check::invalid)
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
