#include "platform/process_times.h"

#include <ctime>
#include <sys/resource.h>

namespace relax19::platform {
namespace {

std::uint64_t monotonicMilliseconds() {
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

// Taken during static initialisation, before the entry runs: the nearest
// reading of the process's start that needs no parsing of /proc.
const std::uint64_t startMilliseconds = monotonicMilliseconds();

std::uint64_t microseconds(const timeval& value) {
    return static_cast<std::uint64_t>(value.tv_sec) * 1000000u + static_cast<std::uint64_t>(value.tv_usec);
}

}  // namespace

bool readProcessTimes(std::uint64_t& userMicroseconds, std::uint64_t& systemMicroseconds) {
    rusage usage {};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return false;
    userMicroseconds = microseconds(usage.ru_utime);
    systemMicroseconds = microseconds(usage.ru_stime);
    return true;
}

// getrusage gives microseconds.
std::uint64_t processTimeCountsPerSecond() { return 1000000u; }

std::uint64_t millisecondsSinceStart() { return monotonicMilliseconds() - startMilliseconds; }

std::uint64_t steadyMicroseconds() {
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

}  // namespace relax19::platform
