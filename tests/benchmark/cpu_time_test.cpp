#include "benchmark/cpu_time.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

using relax19::bench::cpuTimeSinceLastCall;

TEST(CpuTime, FirstCallCountsFromProcessStartAndSecondIsNearlyZero) {
    // Burn some processor time first so the first reading is clearly above 0.
    volatile double sink = 0.0;
    for (int index = 0; index < 50000000; ++index) sink = sink + index * 0.5;
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const double sinceStart = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                              usage.ru_stime.tv_usec / 1e6;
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

TEST(CpuTime, ProcessTimesKeepUserAndSystemApart) {
    float pair[2];
    const double sum = relax19::bench::processCpuTimes(pair);
    EXPECT_EQ(sum, static_cast<double>(pair[0]) + static_cast<double>(pair[1]));
    EXPECT_GE(pair[1], 0.0f);
}

}  // namespace
