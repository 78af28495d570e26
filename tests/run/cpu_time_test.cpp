#include "run/cpu_time.h"
#include "record/run_conditions.h"
#include "platform/process_times.h"
#include "platform/system_load.h"

#include <cstdint>
#include <gtest/gtest.h>
#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/resource.h>
#endif

namespace {

using relax19::bench::cpuTimeSinceLastCall;

TEST(CpuTime, FirstCallCountsFromProcessStartAndSecondIsNearlyZero) {
    // Burn some processor time first so the first reading is clearly above 0.
    volatile double sink = 0.0;
    for (int index = 0; index < 50000000; ++index) sink = sink + index * 0.5;
    // The system's own account of the process's processor time so far.
#if defined(_WIN32)
    FILETIME creation, exit, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user);
    auto seconds = [](const FILETIME& time) {
        return static_cast<double>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 1e7;
    };
    const double sinceStart = seconds(user) + seconds(kernel);
#else
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const double sinceStart = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                              usage.ru_stime.tv_usec / 1e6;
#endif
    float first[2];
    const double firstSum = cpuTimeSinceLastCall(first);
    EXPECT_GT(firstSum, 0.01);
    EXPECT_NEAR(firstSum, sinceStart, 0.05);
    EXPECT_EQ(firstSum, static_cast<double>(first[0]) + static_cast<double>(first[1]));
    float second[2];
    EXPECT_LT(cpuTimeSinceLastCall(second), 0.01);
    EXPECT_GE(second[0], 0.0f);
    EXPECT_GE(second[1], 0.0f);
}

// Pieces of work of about 2 ms each: a reading that moves in steps of the
// system's clock tick (10 ms under Wine, 15.6 ms on Windows) would give
// most of them none at all.
TEST(CpuTime, ReadingsAreFinerThanTheSystemsClockTick) {
#if defined(_WIN32)
    ULONG64 cycles = 0;
    if (!QueryProcessCycleTime(GetCurrentProcess(), &cycles))
        GTEST_SKIP() << "this system counts no cycles of a process (Wine): its processor time moves in clock ticks";
#endif
    volatile double sink = 0.0;
    auto work = [&sink](long count) {
        for (long index = 0; index < count; ++index) sink = sink + static_cast<double>(index) * 0.5;
    };
    // The work's rate, from a fifth of a second of it.
    float pair[2];
    cpuTimeSinceLastCall(pair);
    long done = 0;
    double seconds = 0.0;
    while (seconds < 0.2) {
        work(100000);
        done += 100000;
        seconds += cpuTimeSinceLastCall(pair);
    }
    const long piece = static_cast<long>(static_cast<double>(done) / seconds * 0.002);
    int withoutTime = 0;
    double sum = 0.0;
    for (int index = 0; index < 20; ++index) {
        cpuTimeSinceLastCall(pair);
        work(piece);
        const double reading = cpuTimeSinceLastCall(pair);
        if (reading <= 0.0) ++withoutTime;
        sum += reading;
    }
    EXPECT_EQ(withoutTime, 0) << "of 20 pieces of some 2 ms, together " << sum << " s";
}

TEST(CpuTime, ProcessTimesKeepUserAndSystemApart) {
    float pair[2];
    const double sum = relax19::bench::processCpuTimes(pair);
    EXPECT_EQ(sum, static_cast<double>(pair[0]) + static_cast<double>(pair[1]));
    EXPECT_GE(pair[1], 0.0f);
}

// The readings beside a timed run, of the real system: a fifth of a
// second of work takes at least as long on the wall clock, and the system
// counts at least the process's own time as busy.
TEST(CpuTime, ConditionsBesideARunAgreeWithIt) {
    relax19::bench::RunConditions conditions {};
    float pair[2];
    relax19::bench::readConditionsBefore(conditions);
    const std::uint64_t start = relax19::platform::steadyMicroseconds();
    cpuTimeSinceLastCall(pair);
    volatile double sink = 0.0;
    double seconds = 0.0;
    while (seconds < 0.2) {
        for (int index = 0; index < 100000; ++index) sink = sink + index * 0.5;
        seconds += cpuTimeSinceLastCall(pair);
    }
    const double wall = static_cast<double>(relax19::platform::steadyMicroseconds() - start) / 1e6;
    relax19::bench::readConditionsAfter(conditions, wall, seconds, 1);
    EXPECT_GE(wall, seconds - 0.02);
    EXPECT_LT(conditions.wallSeconds, 60.0);
    EXPECT_GE(conditions.othersProcessorSeconds, 0.0f);
#if defined(_WIN32)
    EXPECT_EQ(conditions.involuntarySwitches, -1);
    EXPECT_FALSE(conditions.loadKnown);
#else
    EXPECT_GE(conditions.involuntarySwitches, 0);
    EXPECT_TRUE(conditions.loadKnown);
#endif
    const int online = relax19::platform::processorsOnline();
    const int available = relax19::platform::processorsAvailable();
    EXPECT_GE(online, 1);
    EXPECT_GE(available, 1);
    EXPECT_LE(available, online);
}

}  // namespace
