#pragma once
// A scripted time source for the driver tests: each reading of the process
// times takes the next user time in the script.
#include <cstdint>
#include <vector>

namespace testing_support {
extern std::vector<std::uint64_t> scriptedUserMicroseconds;
extern bool processTimesUnavailable;
}
