// RELAX19_WORKERS against the real programs: values it refuses end the run
// before anything is swept, with their line and status; runs of several
// workers give the reference kernel's bits, as the verdict holds them to.
#include "tests/support/child_process.h"
#include "tests/support/record_check.h"
#include "tests/support/report_texts.h"

#include <gtest/gtest.h>
#include <csignal>
#include <sched.h>
#include <string>

namespace {

using namespace testing_support;

ChildResult runWith(const std::string& program, const std::string& workers, const std::string& record = "") {
    ChildOptions options;
    options.environment = {{"RELAX19_WORKERS", workers}};
    if (!record.empty()) options.environment.push_back({"RELAX19_RECORD", record});
    options.unset = {"TES_PRINT", "TESS_BUFFERED", "TESS0", "TES_DIAGNOSTIC_LOG_FILE"};
    options.input = InputFrom::devNull;
    return runChild(program, options, underEmulation() ? 600 : 120);
}

void expectRefused(const ChildResult& result, const std::string& shown) {
    ASSERT_TRUE(result.exited) << result.error;
    EXPECT_EQ(result.status, 205);
    EXPECT_EQ(result.output, "") << "nothing is swept, no line is written";
    EXPECT_EQ(result.error.rfind("vexlog: severe (205): workers refused: RELAX19_WORKERS=" + shown + "; a whole number "
                                 "from 1 to ",
                                 0),
              0u)
        << result.error;
}

TEST(Workers, ValuesThatAreNoCountOfWorkersAreRefused) {
    // Past the grid's 126 interior planes, or past any processor count.
    for (const std::string value : {"0", "-1", "abc", "1e9", "127", "99999999999", "+2", " 2", "2 ", "allx", "ALL"}) {
        SCOPED_TRACE(value);
        expectRefused(runWith(RELAX19_BINARY, value), value);
    }
}

TEST(Workers, MoreWorkersThanTheAffinityMaskAllowsAreRefused) {
    cpu_set_t set;
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    int first = 0;
    while (!CPU_ISSET(first, &set)) ++first;
    // The child takes this process's mask: one processor.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const ChildResult result = runWith(RELAX19_BINARY, "2");
    sched_setaffinity(0, sizeof set, &set);
    if (windowsPrograms() && result.exited && result.status != 205)
        GTEST_SKIP() << "Wine gives a Windows program the machine's processors, not the mask it was started with";
    expectRefused(result, "2");
    EXPECT_NE(result.error.find("from 1 to 1 (the processors this process may run on)"), std::string::npos)
        << result.error;
}

// The benchmark with its clock scripted: a rehearsal of 3 sweeps a worker
// that reads 9 s, so a measured run of 20 sweeps a worker.
TEST(Workers, RunsOfSeveralWorkersGiveTheReferenceBits) {
    for (const int workers : {2, 3}) {
        SCOPED_TRACE(workers);
        const std::string record = temporaryPath("workers-record");
        const ChildResult result = runWith(SHORT_RUN_PROGRAM, std::to_string(workers), record);
        ASSERT_TRUE(result.exited) << result.error;
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.error, "");
        const std::vector<std::string> lines = splitCrLf(result.output);
        ASSERT_EQ(lines.size(), 14u) << result.output;
        EXPECT_EQ(lines[3], "  Measure the performance in 3 times.");
        const auto records = parseRecordLines(readFile(record));
        ASSERT_EQ(records.size(), 1u);
        expectRecordMatchesReport(records[0], lines, windowsPrograms());
        EXPECT_EQ(records[0]["team"]["workers"], workers);
        EXPECT_EQ(records[0]["measured"]["sweeps"], 20 * workers);
        EXPECT_EQ(records[0]["verdict"]["rehearsal"], "valid");
        EXPECT_EQ(records[0]["verdict"]["measured"], "valid");
    }
}

// Control-C in the middle of a team's sweeps ends every worker with the
// program, its line and status as ever.
TEST(Workers, ControlCEndsATeamAsItEndsOneWorker) {
    ChildOptions options;
    options.environment = {{"RELAX19_WORKERS", "3"}};
    options.unset = {"TES_PRINT", "TESS_BUFFERED", "TESS0", "TES_DIAGNOSTIC_LOG_FILE"};
    options.input = InputFrom::devNull;
    Child child = startChild(RELAX19_BINARY, options);
    std::string output;
    ASSERT_TRUE(waitForOutput(child, output, "Wait for a while.", underEmulation() ? 600 : 120)) << output;
    kill(child.pid, SIGINT);
    const ChildResult result = finishChild(child, 30);
    ASSERT_TRUE(result.exited) << "the team did not end: " << result.error;
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.error.find("vexlog: error (200): program aborting due to control-C event"), std::string::npos)
        << result.error;
}

}  // namespace
