// The benchmark's memory: its fields and little more, during the run.
#include "solver/grid_fields.h"
#include "solver/sweep_rings.h"
#include "tests/support/child_process.h"
#include "tests/support/measured_run_point.h"

#include <sched.h>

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

// The peak resident size of a run of `workers` once past the rehearsal,
// where every thread has swept and every buffer is in use.
double peakPastTheRehearsal(const std::string& workers) {
    ChildOptions options;
    options.input = InputFrom::devNull;
    options.environment = {{"RELAX19_WORKERS", workers}};
    Child child = startChild(RELAX19_BINARY, options);
    std::string output;
    const bool past = waitForOutput(child, output, "Wait for a while.", 120);
    const double peak = peakResidentBytes(child.pid);
    kill(child.pid, SIGHUP);
    const ChildResult result = finishChild(child, 30);
    EXPECT_TRUE(past) << output;
    EXPECT_TRUE(result.exited);
    return past ? peak : -1.0;
}

// A team holds the fields once, and beside them a ring of widened planes
// for each sweep of each thread's wave, within a tenth more than one
// worker (whose rings the team takes first), and the planes each thread is
// handed by the one before it.
TEST(PeakMemory, ATeamHoldsWithinATenthMoreThanOneWorker) {
#if defined(RELAX19_SHADOW_MEMORY)
    GTEST_SKIP() << "a sanitizer's shadow memory is not the benchmark's";
#endif
    if (underEmulation()) GTEST_SKIP() << "the emulator's own memory is not the benchmark's";
    const double one = peakPastTheRehearsal("1");
    ASSERT_GT(one, fieldBytes);
    cpu_set_t mask;
    ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
    for (const int workers : {4, CPU_COUNT(&mask)}) {
        const double team = peakPastTheRehearsal(std::to_string(workers));
        const double handed = static_cast<double>(workers) * sizeof relax19::bench::teamHandedPlanes[0];
        EXPECT_LE(team, one * 1.1 + handed) << workers << " workers: " << team / 1e6 << " MB, one " << one / 1e6 << " MB";
    }
}

}  // namespace
