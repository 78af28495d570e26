// The benchmark's memory: its fields and little more, during the run.
#include "solver/grid_fields.h"
#include "tests/support/child_process.h"
#include "tests/support/measured_run_point.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace testing_support;

constexpr double fieldBytes = sizeof(relax19::bench::GridFields);

// The peak resident size from /proc/<pid>/status, in bytes; -1 if unread.
double peakResidentBytes(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024.0;
    return -1.0;
}

TEST(PeakMemory, MeasuredRunHoldsLittleBeyondTheFields) {
#if defined(RELAX19_SHADOW_MEMORY)
    GTEST_SKIP() << "a sanitizer's shadow memory is not the benchmark's";
#endif
    if (underEmulation()) GTEST_SKIP() << "the emulator's own memory is not the benchmark's";
    ChildOptions options;
    options.input = InputFrom::devNull;
    // Into the measured run: every field written, every sweep buffer used.
    const double intoTheRun = cpuSecondsIntoTheMeasuredRun(RELAX19_BINARY);
    Child child = startChild(RELAX19_BINARY, options);
    ASSERT_TRUE(waitForCpuSeconds(child, intoTheRun, secondsToTheMeasuredRun()));
    const double peak = peakResidentBytes(child.pid);
    kill(child.pid, SIGHUP);
    const ChildResult result = finishChild(child, 30);
    EXPECT_TRUE(result.exited);
    ASSERT_GT(peak, fieldBytes);
    EXPECT_LE(peak, fieldBytes * 1.05) << "peak " << peak / 1e6 << " MB";
}

// A team of four: the fields once, and beside them a ring of widened planes
// (some 0.9 MB) for each sweep of each thread's wave (3 at most), each
// touched in the rehearsal.
TEST(PeakMemory, ATeamHoldsTheFieldsOnceAndARingAThread) {
#if defined(RELAX19_SHADOW_MEMORY)
    GTEST_SKIP() << "a sanitizer's shadow memory is not the benchmark's";
#endif
    if (underEmulation()) GTEST_SKIP() << "the emulator's own memory is not the benchmark's";
    ChildOptions options;
    options.input = InputFrom::devNull;
    options.environment = {{"RELAX19_WORKERS", "4"}};
    Child child = startChild(RELAX19_BINARY, options);
    std::string output;
    // Past the rehearsal: every thread has swept, every buffer is in use.
    ASSERT_TRUE(waitForOutput(child, output, "Wait for a while.", 120)) << output;
    const double peak = peakResidentBytes(child.pid);
    kill(child.pid, SIGHUP);
    const ChildResult result = finishChild(child, 30);
    EXPECT_TRUE(result.exited);
    ASSERT_GT(peak, fieldBytes);
    constexpr double ringBytes = 3.0 * 130 * 280 * 8;
    EXPECT_LE(peak, fieldBytes * 1.05 + 4 * 3 * ringBytes) << "peak " << peak / 1e6 << " MB";
}

}  // namespace
