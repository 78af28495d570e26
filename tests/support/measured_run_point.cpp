/*
 * Finds how much processor time a program needs to announce its measured run: starts it, waits for
 * the line, reads the time used and kills it. The result is kept per program for later calls in
 * this process.
 */
#include "tests/support/measured_run_point.h"

#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>

namespace testing_support {

double secondsToTheMeasuredRun() { return underEmulation() ? 900.0 : 120.0; }

double cpuSecondsIntoTheMeasuredRun(const std::string& program) {
    static std::map<std::string, double> found;
    const auto known = found.find(program);
    if (known != found.end()) return known->second;
    ChildOptions options;
    options.input = InputFrom::devNull;
    Child child = startChild(program, options);
    std::string seen;
    const bool announced = waitForOutput(child, seen, " Wait for a while.\r\n", secondsToTheMeasuredRun());
    // Read as soon as the line is seen: a little late, so a little more.
    const double announcedAt = cpuSecondsUsed(child);
    // Only after the reading above, since a child that is gone gives -1.
    kill(child.pid, SIGKILL);
    finishChild(child, 30);
    if (!announced || announcedAt < 0.0) {
        ADD_FAILURE() << program << " never announced its measured run: " << seen;
        // Kept as well, so a program that failed is not started again.
        return found[program] = 60.0;
    }
    // A reading of 1.0 gives 3.0, one of 4.0 gives 8.0.
    return found[program] = std::max(3.0, 2.0 * announcedAt);
}

}  // namespace testing_support
