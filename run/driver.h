#pragma once
// The run sequence of the benchmark.

namespace relax19::bench {

// The idle between the lines before the rehearsal and its first reading.
// Set-up brings in the fields' 240 MB of new pages, and the first sweeps
// after it ran slower until the system had been idle for a while: on a
// 15-processor Zen 5 under KVM, pinned, a rehearsal timed at once read
// 1.15 to 1.19 times a measured sweep and the measured run lasted 50 to
// 52 s; after an idle of 50 ms 1.24, of 100 ms 1.06, of 200 ms 1.05 to
// 1.06 (the rest is the rehearsal's short wave). Spinning as long took
// none of it away and a pass that reads every field a part; waiting did,
// even with other programs on the processor meanwhile. The cost is the
// memory's: no page faults, system time or slower clock come with it.
// 250 ms is a margin over the 100; it is no processor time, so no figure
// counts it.
constexpr unsigned settleMilliseconds = 250;

// Division check, set-up, rehearsal, calibration, measured run, report,
// pause. Returns when the pause is over.
void runBenchmark();

// The set-up of the standard problem: the pages of the storage, the sizes
// and the factor, the fields.
void setUpProblem();

}  // namespace relax19::bench
