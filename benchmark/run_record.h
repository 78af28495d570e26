#pragma once
// The verdict on a run and its results record: one line of JSON appended
// to the file that RELAX19_RECORD names.
#include <cstdint>

namespace relax19::bench {

// What a timed run's report lines give.
struct RunFigures {
    std::int32_t sweeps;
    float seconds;
    float mflops;
    float gosa;
};

// At the start of the run: the time it started.
void noteRunStart();

// After the last report line, before the pause: judges the residuals
// against the reference kernel's (an invalid result gets a diagnostic on
// standard error), then appends the record where RELAX19_RECORD names a
// file (one that cannot be written gets a diagnostic). Neither ends the
// run or changes its status. Allocates nothing.
void judgeAndRecordRun(const RunFigures& rehearsal, const RunFigures& measured, float score);

}  // namespace relax19::bench
