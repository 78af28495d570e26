#pragma once
// Whether a run's results are those of a correct computation: its
// residuals and its final solution field against the reference kernel's,
// bit for bit, and whether its figures measured anything.
#include <cstdint>

namespace relax19::bench {

// What a timed run's report lines give.
struct RunFigures {
    std::int32_t sweeps;
    float seconds;
    float mflops;
    float gosa;
};

enum class Check { valid, invalid, unchecked };

// The verdict, with every pattern it was judged by: the record is made
// from it alone.
struct RunVerdict {
    Check overall;    // invalid if any check fails, else unchecked if the measured one is, else valid
    Check rehearsal;  // the rehearsal's residual against its one correct value
    // The measured run's residual and solution digest against the
    // reference's for its count; unchecked from the count on which every
    // count's are the same (they are still compared: a difference is invalid).
    Check measured;
    // invalid where the measured run made no sweeps, or a figure is not
    // finite or below zero
    Check figures;
    bool figuresBelowZero;  // a time that ran backwards, and the rate and score from it
    std::uint32_t rehearsalBits;
    std::uint32_t rehearsalReferenceBits;
    std::uint32_t measuredBits;
    std::uint32_t measuredReferenceBits;
    std::uint64_t solutionDigest;
    std::uint64_t measuredReferenceDigest;
};

// The measured run continues the rehearsal's fields for its count of
// sweeps; a count below 1 sweeps nothing and leaves the rehearsal's
// fields. `solutionDigest`: the solution field's once the run is over.
RunVerdict judgeRun(const RunFigures& rehearsal, const RunFigures& measured, float score,
                    std::uint64_t solutionDigest);

const char* checkName(Check check);

}  // namespace relax19::bench
