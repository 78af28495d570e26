#pragma once
// The run sequence of the benchmark.

namespace benchmark {

// Division check, set-up, rehearsal, calibration, measured run, report,
// pause. Returns when the pause is over.
void runBenchmark();

}  // namespace benchmark
