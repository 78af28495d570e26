#pragma once
// The process's own processor times and the time since it started.
#include <cstdint>

namespace relax19::platform {

// User and system processor time of the whole process (every thread), in
// microseconds, kept apart. Returns false when the system cannot say.
bool readProcessTimes(std::uint64_t& userMicroseconds, std::uint64_t& systemMicroseconds);

// Wall-clock time since the process started, in whole milliseconds.
std::uint64_t millisecondsSinceStart();

}  // namespace relax19::platform
