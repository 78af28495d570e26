/*
 * Holds the processor-time readings against the operating system's own account of the same
 * process. The first test needs to make the process's first cpuTimeSinceLastCall, because that
 * reading is compared with all the time used since the start.
 */
#include "benchmark/cpu_time.h"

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
    // The volatile sink makes every addition an access the compiler must keep, so the loop cannot
    // be optimised away.
    for (int index = 0; index < 50000000; ++index) sink = sink + index * 0.5;
    // The system's own account of the process's processor time so far.
#if defined(_WIN32)
    FILETIME creation, exit, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user);
    auto seconds = [](const FILETIME& time) {
        // A FILETIME counts units of 100 nanoseconds in two 32-bit halves, so 10,000,000 units
        // make one second.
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
    // Exact equality holds only if the sum is formed in double from the two floats already
    // rounded.
    EXPECT_EQ(firstSum, static_cast<double>(first[0]) + static_cast<double>(first[1]));
    float second[2];
    EXPECT_LT(cpuTimeSinceLastCall(second), 0.01);
    EXPECT_GE(second[0], 0.0f);
    EXPECT_GE(second[1], 0.0f);
}

TEST(CpuTime, ProcessTimesKeepUserAndSystemApart) {
    float pair[2];
    const double sum = relax19::bench::processCpuTimes(pair);
    EXPECT_EQ(sum, static_cast<double>(pair[0]) + static_cast<double>(pair[1]));
    EXPECT_GE(pair[1], 0.0f);
}

}  // namespace
