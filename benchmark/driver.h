#pragma once
// The run sequence of the benchmark.

namespace relax19::bench {

// Division check, set-up, rehearsal, calibration, measured run, report,
// pause. Returns when the pause is over.
void runBenchmark();

}  // namespace relax19::bench
