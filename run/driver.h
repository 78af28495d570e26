#pragma once
// The run sequence of the benchmark.

namespace relax19::bench {

// Division check, set-up, rehearsal, calibration, measured run, report,
// pause. Returns when the pause is over.
void runBenchmark();

// The set-up of the standard problem: the pages of the storage, the sizes
// and the factor, the fields.
void setUpProblem();

}  // namespace relax19::bench
