#pragma once
// A scripted time source for the driver tests: each reading of the process
// times takes the next user time in the script, and each reading of the
// steady clock, in its own turn, the next of the same script: a run of
// several workers, timed by the clock, takes the seconds one worker's
// would. The idle before the rehearsal waits for nothing.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testing_support {
extern std::vector<std::uint64_t> scriptedUserMicroseconds;
extern bool processTimesUnavailable;
// The wall clock's readings in turn; none scripted: the user times'
// script, each in turn, so that the timed runs lose no time to anything.
extern std::vector<std::uint64_t> scriptedWallMicroseconds;
// The involuntary switches' and the system's busy time's readings in
// turn; none scripted: no switches, and the system busy with the process
// alone.
extern std::vector<std::uint64_t> scriptedSwitches;
extern std::vector<std::uint64_t> scriptedSystemBusyMicroseconds;
// Run at each reading before it is taken, with its number from 0; none: nothing.
extern void (*beforeReading)(std::size_t reading);
// Run in place of each idle, with its length and the readings taken before
// it; none: nothing.
extern void (*atIdle)(unsigned milliseconds, std::size_t readingsTaken);
}
