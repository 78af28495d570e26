#pragma once
// A scripted time source for the driver tests: each reading of the process
// times takes the next user time in the script.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testing_support {
extern std::vector<std::uint64_t> scriptedUserMicroseconds;
extern bool processTimesUnavailable;
// Run at each reading before it is taken, with its number from 0; none: nothing.
extern void (*beforeReading)(std::size_t reading);
}
