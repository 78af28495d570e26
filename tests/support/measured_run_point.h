#pragma once
// Points in the benchmark's run that nothing written shows (block mode
// holds its lines), found on this machine as it is now.
#include <string>

namespace testing_support {

// Processor seconds by which `program` is well into its measured run: the
// rehearsal over, the measured run announced. Twice what a line-mode run
// of it here took to announce the measured run, and 3 at least. An
// emulated processor fills the fields and sweeps the rehearsal ten times
// and more slowly than the native one, and each emulator at its own
// speed, so no fixed figure fits them all. Found once per program.
double cpuSecondsIntoTheMeasuredRun(const std::string& program);

// A bound in wall seconds for a wait until the measured run is announced,
// or until the processor time above is used, however slowly the processor
// or its emulator sweeps on a loaded machine: a wait's limit, never a
// figure a test relies on.
double secondsToTheMeasuredRun();

}  // namespace testing_support
