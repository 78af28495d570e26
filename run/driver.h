#pragma once
// The run sequence of the benchmark.

namespace relax19::bench {

// The idle between the lines before the rehearsal and its first reading.
// Set-up brings in the fields' 240 MB of new pages; the system finishes
// what that leaves it only while the processor is idle, and until then
// the first sweeps run slower: a rehearsal timed at once read 1.15 to
// 1.19 times a measured sweep, and the measured run lasted 50 to 52 s.
// Whole runs on a 15-processor Zen 5 under KVM, pinned, with an idle of
// 50 ms still read 1.24, of 100 ms 1.06, of 200 ms 1.05 to 1.06; 100 ms
// spent spinning changed nothing. 250 ms leaves a margin over the 100;
// it is not processor time, so no figure counts it.
constexpr unsigned settleMilliseconds = 250;

// Division check, set-up, rehearsal, calibration, measured run, report,
// pause. Returns when the pause is over.
void runBenchmark();

// The set-up of the standard problem: the pages of the storage, the sizes
// and the factor, the fields.
void setUpProblem();

}  // namespace relax19::bench
