#include "platform/process_times.h"

#include <atomic>
#include <cpuid.h>
#include <windows.h>
#include <x86intrin.h>

// The process's processor time, read as finely as the system gives it.
// GetProcessTimes moves in steps of the system's clock tick (15.6 ms on
// Windows as commonly set up), as much as half the three sweeps of the
// rehearsal. Finer: the cycles of every thread of the process
// (QueryProcessCycleTime), which the processor's time-stamp counter
// counts, converted to seconds at that counter's rate, measured against
// the performance counter since the process started. Only where the
// processor says the counter runs at one constant rate, and only where the
// seconds so read agree with GetProcessTimes' own at the first reading;
// else the rate is not known, and GetProcessTimes is read as it is. Under
// Wine the cycles are not counted (the call fails) and GetProcessTimes
// moves in 10 ms steps that come unevenly: there is nothing finer to read.
// Either way the time is user plus system time of the whole process.

namespace relax19::platform {
namespace {

constexpr std::uint64_t countsPerSecond = 10000000u;

// Taken during static initialisation, before the entry runs.
const ULONGLONG startMilliseconds = GetTickCount64();
LARGE_INTEGER performanceNow() {
    LARGE_INTEGER now {};
    QueryPerformanceCounter(&now);
    return now;
}
const LARGE_INTEGER startPerformance = performanceNow();
const std::uint64_t startStamp = __rdtsc();

std::uint64_t count(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

bool systemTimes(std::uint64_t& user, std::uint64_t& kernel) {
    FILETIME creation {};
    FILETIME exit {};
    FILETIME kernelTime {};
    FILETIME userTime {};
    if (!GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernelTime, &userTime)) return false;
    user = count(userTime);
    kernel = count(kernelTime);
    return true;
}

// The time-stamp counter runs at one rate whatever the processor's
// frequency and sleep states.
bool invariantStamp() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(0x80000000u, &a, &b, &c, &d) || a < 0x80000007u) return false;
    __get_cpuid(0x80000007u, &a, &b, &c, &d);
    return (d >> 8) & 1u;
}

enum class Source { unchosen, cycles, systemTimes };
std::atomic<Source> source {Source::unchosen};
// Counts of the time-stamp counter in one of ours, once chosen.
double stampsPerCount = 0.0;

double secondsSinceStart(const LARGE_INTEGER& now, const LARGE_INTEGER& frequency) {
    return static_cast<double>(now.QuadPart - startPerformance.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The cycles are used when their rate is known and the seconds they give
// lie within what GetProcessTimes says, give or take two of its steps and
// a fiftieth.
bool chooseCycles() {
    ULONG64 cycles = 0;
    LARGE_INTEGER frequency {};
    if (!invariantStamp() || !QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0 ||
        !QueryProcessCycleTime(GetCurrentProcess(), &cycles))
        return false;
    // A tenth of a second at least, for a rate good to a millionth.
    LARGE_INTEGER now = performanceNow();
    const double minimum = 0.1;
    if (secondsSinceStart(now, frequency) < minimum) {
        Sleep(static_cast<DWORD>((minimum - secondsSinceStart(now, frequency)) * 1000.0) + 1);
        now = performanceNow();
    }
    const std::uint64_t stamp = __rdtsc();
    const double seconds = secondsSinceStart(now, frequency);
    if (stamp <= startStamp || seconds <= 0.0) return false;
    const double stampsPerSecond = static_cast<double>(stamp - startStamp) / seconds;
    std::uint64_t user = 0;
    std::uint64_t kernel = 0;
    if (!QueryProcessCycleTime(GetCurrentProcess(), &cycles) || !systemTimes(user, kernel)) return false;
    const double cycleSeconds = static_cast<double>(cycles) / stampsPerSecond;
    const double processSeconds = static_cast<double>(user + kernel) / countsPerSecond;
    const double tolerance = 2.0 * 0.0157 + processSeconds / 50.0;
    if (cycleSeconds < processSeconds - tolerance || cycleSeconds > processSeconds + tolerance) return false;
    stampsPerCount = stampsPerSecond / countsPerSecond;
    return true;
}

// Each reading gives the total and GetProcessTimes' own system part.
bool readByCycles(std::uint64_t& total, std::uint64_t& kernel) {
    ULONG64 cycles = 0;
    std::uint64_t user = 0;
    if (!QueryProcessCycleTime(GetCurrentProcess(), &cycles) || !systemTimes(user, kernel)) return false;
    total = static_cast<std::uint64_t>(static_cast<double>(cycles) / stampsPerCount);
    return true;
}

bool readBySystemTimes(std::uint64_t& total, std::uint64_t& kernel) {
    std::uint64_t user = 0;
    if (!systemTimes(user, kernel)) return false;
    total = user + kernel;
    return true;
}

// What the readings gave last, so that neither part ever goes back: the
// system part is GetProcessTimes' own, coarse, and the user part the rest
// of the finer total.
SRWLOCK reportedLock = SRWLOCK_INIT;
std::uint64_t reportedUser = 0;
std::uint64_t reportedSystem = 0;

void splitTotal(std::uint64_t total, std::uint64_t kernel, std::uint64_t& user, std::uint64_t& system) {
    AcquireSRWLockExclusive(&reportedLock);
    if (total < reportedUser + reportedSystem) total = reportedUser + reportedSystem;
    std::uint64_t part = kernel < total - reportedUser ? kernel : total - reportedUser;
    if (part < reportedSystem) part = reportedSystem;
    system = reportedSystem = part;
    user = reportedUser = total - part;
    ReleaseSRWLockExclusive(&reportedLock);
}

}  // namespace

bool readProcessTimes(std::uint64_t& userCount, std::uint64_t& systemCount) {
    Source chosen = source.load();
    if (chosen == Source::unchosen) {
        chosen = chooseCycles() ? Source::cycles : Source::systemTimes;
        source.store(chosen);
    }
    std::uint64_t total = 0;
    std::uint64_t kernel = 0;
    if (!(chosen == Source::cycles ? readByCycles(total, kernel) : readBySystemTimes(total, kernel))) return false;
    splitTotal(total, kernel, userCount, systemCount);
    return true;
}

// The system counts processor time in 100-nanosecond units.
std::uint64_t processTimeCountsPerSecond() { return countsPerSecond; }

std::uint64_t millisecondsSinceStart() { return GetTickCount64() - startMilliseconds; }

std::uint64_t steadyMicroseconds() {
    LARGE_INTEGER frequency {};
    QueryPerformanceFrequency(&frequency);
    const auto counts = static_cast<std::uint64_t>(performanceNow().QuadPart);
    const auto perSecond = static_cast<std::uint64_t>(frequency.QuadPart);
    // Whole seconds and the rest apart: counts times a million would
    // overflow after some days at 10 MHz.
    return counts / perSecond * 1000000u + counts % perSecond * 1000000u / perSecond;
}

// Windows counts a thread's switches, not why they came.
bool readInvoluntarySwitches(std::uint64_t&) { return false; }

// Kernel time includes the idle time.
bool readSystemBusyMicroseconds(std::uint64_t& microseconds) {
    FILETIME idle {};
    FILETIME kernel {};
    FILETIME user {};
    if (!GetSystemTimes(&idle, &kernel, &user) || count(kernel) + count(user) < count(idle)) return false;
    microseconds = (count(kernel) + count(user) - count(idle)) / 10u;
    return true;
}

}  // namespace relax19::platform
