#pragma once
// The process's own processor times, the time since it started, and the
// clocks and counts read beside a timed run to say what it ran beside.
#include <cstdint>

namespace relax19::platform {

// User and system processor time of the whole process (every thread), kept
// apart, as whole counts of the system's own unit. Returns false when the
// system cannot say.
bool readProcessTimes(std::uint64_t& userCount, std::uint64_t& systemCount);

// The counts of readProcessTimes in one second: the seconds are the whole
// count divided once by this, so that no digit the system gives is lost.
std::uint64_t processTimeCountsPerSecond();

// Wall-clock time since the process started, in whole milliseconds.
std::uint64_t millisecondsSinceStart();

// Wall-clock time that only goes forward (not set by anyone), in
// microseconds from a start of the system's: what passed between two
// readings.
std::uint64_t steadyMicroseconds();

// The times the process was made to give up a processor it still wanted
// (every thread), so far. False where the system does not count them.
bool readInvoluntarySwitches(std::uint64_t& count);

// The processor time every processor of the system has been busy (user
// and system time of every process, the kernel's own included), so far,
// in microseconds. False where the system cannot say.
bool readSystemBusyMicroseconds(std::uint64_t& microseconds);

}  // namespace relax19::platform
