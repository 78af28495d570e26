#include "platform/process_times.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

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

bool readInvoluntarySwitches(std::uint64_t& count) {
    rusage usage {};
    if (getrusage(RUSAGE_SELF, &usage) != 0 || usage.ru_nivcsw < 0) return false;
    count = static_cast<std::uint64_t>(usage.ru_nivcsw);
    return true;
}

// Linux's account of every processor, the first line of /proc/stat:
// "cpu  user nice system idle iowait irq softirq steal guest guest_nice"
// in clock ticks. Busy is user, nice, system, irq and softirq (a guest's
// time is in user and nice already); waiting for input and time the
// hypervisor gave to others are no work done here. Systems without it
// cannot say.
bool readSystemBusyMicroseconds(std::uint64_t& microseconds) {
    static char line[512];
    const int fd = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t got = 0;
    do got = ::read(fd, line, sizeof line - 1);
    while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got < 5) return false;
    line[got] = '\0';
    if (line[0] != 'c' || line[1] != 'p' || line[2] != 'u' || line[3] != ' ') return false;
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (ticksPerSecond <= 0) return false;
    const char* at = line + 4;
    std::uint64_t busyTicks = 0;
    for (int column = 0; column < 7; ++column) {
        char* end = nullptr;
        const unsigned long long value = std::strtoull(at, &end, 10);
        if (end == at) return false;
        at = end;
        if (column != 3 && column != 4) busyTicks += value;
    }
    microseconds = busyTicks * 1000000u / static_cast<std::uint64_t>(ticksPerSecond);
    return true;
}

}  // namespace relax19::platform
