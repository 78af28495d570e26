#include "platform/process_times.h"

#include <windows.h>

namespace relax19::platform {
namespace {

// Taken during static initialisation, before the entry runs.
const ULONGLONG startMilliseconds = GetTickCount64();

std::uint64_t count(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

bool readProcessTimes(std::uint64_t& userCount, std::uint64_t& systemCount) {
    FILETIME creation {};
    FILETIME exit {};
    FILETIME kernel {};
    FILETIME user {};
    if (!GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user)) return false;
    userCount = count(user);
    systemCount = count(kernel);
    return true;
}

// The system counts processor time in 100-nanosecond units.
std::uint64_t processTimeCountsPerSecond() { return 10000000u; }

std::uint64_t millisecondsSinceStart() { return GetTickCount64() - startMilliseconds; }

}  // namespace relax19::platform
