// The report's connection in the real benchmark: where its lines go and
// what a refused write does.
#include "tests/support/child_process.h"
#include "tests/support/measured_run_point.h"
#include "tests/support/report_texts.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace testing_support;

const std::string lineOne = reportLineOne + "\r\n";

TEST(ReportOutput, StandardOutputOnDevFullFailsWithStatus38) {
    ChildOptions options;
    options.output = OutputTo::devFull;
    const ChildResult result = runChild(RELAX19_BINARY, options, 60);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 38);
    // The system's own text for a full disk (Wine's, under Wine).
    const std::string systemText = windowsPrograms() ? "Disk full." : "No space left on device";
    EXPECT_EQ(result.error.rfind("vexlog: " + systemText + "\r\n"
                                 "vexlog: severe (38): error during write, unit -1, file CONOUT$\r\n" +
                                     tracebackHeader,
                                 0),
              0u)
        << result.error;
    // The first line fails inside the report writer's template, which the
    // build may inline into the driver: the driver's routine, the one the
    // user knows, is named all the same, after the writer's where the
    // compiler's debug data names that one too.
    const std::size_t driver = result.error.find(" runBenchmark ");
    EXPECT_NE(driver, std::string::npos) << result.error;
    const std::size_t writer = result.error.find(" reportLine<");
    if (writer != std::string::npos) {
        EXPECT_LT(writer, driver) << result.error;
    }
}

TEST(ReportOutput, ReportFileKeepsExactlyTheNewLines) {
    const std::string path = temporaryPath("report");
    writeFile(path, std::string(5000, '#') + "\r\nold content that must go\r\n");
    ChildOptions options;
    options.environment = {{"TES_PRINT", "  " + path + "  "}};
    options.input = InputFrom::devNull;
    Child child = startChild(RELAX19_BINARY, options);
    ASSERT_TRUE(waitForFileText(path, "Wait for a while.\r\n", secondsToTheMeasuredRun()));
    kill(child.pid, SIGINT);
    const ChildResult result = finishChild(child, 30);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
    const std::string content = readFile(path);
    EXPECT_EQ(content.rfind(linesBeforeRehearsal, 0), 0u);
    // The file ends right after the last line: nothing of the old content.
    EXPECT_EQ(content.find('#'), std::string::npos);
    EXPECT_EQ(content.substr(content.size() - 22), "\r\n Wait for a while.\r\n");
    EXPECT_EQ(result.output, "");
    std::remove(path.c_str());
}

// A run stopped for good, however it was stopped, leaves in its report file
// its own lines only: nothing of an earlier run's complete report.
TEST(ReportOutput, StoppedRunLeavesNothingOfAnEarlierReport) {
    std::string earlier;
    for (int line = 1; line <= 12; ++line) earlier += " line " + std::to_string(line) + " of an earlier run\r\n";
    earlier += "  Score based on Pentium III 600MHz :      9.930358    \r\n";
    struct Case {
        const char* label;
        bool blockMode;
        int signalNumber;
    };
    const Case cases[] = {{"block mode, killed", true, SIGKILL},
                          {"block mode, terminated", true, SIGTERM},
                          {"line mode, killed", false, SIGKILL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = temporaryPath("stale");
        writeFile(path, earlier);
        ChildOptions options;
        options.environment = {{"TES_PRINT", path}};
        if (c.blockMode) options.environment.push_back({"TESS_BUFFERED", "1"});
        options.input = InputFrom::devNull;
        Child child = startChild(RELAX19_BINARY, options);
        // Well past the first line, in the measured run: the report file is
        // open (in block mode nothing is written to it yet).
        EXPECT_TRUE(waitForCpuSeconds(child, underEmulation() ? 10.0 : 2.0, 120));
        kill(child.pid, c.signalNumber);
        const ChildResult result = finishChild(child, 30);
        EXPECT_EQ(result.signal, c.signalNumber);
        const std::string content = readFile(path);
        EXPECT_EQ(content.find("earlier run"), std::string::npos) << content;
        if (c.blockMode)
            EXPECT_EQ(content, "");
        else
            EXPECT_EQ(content.rfind(linesBeforeRehearsal, 0), 0u) << content;
        std::remove(path.c_str());
    }
}

// Refused writes and opens of the report file are rows of the table in
// hostile_test.cpp.

TEST(ReportOutput, DeviceNamesSelectStandardStreams) {
    struct Case {
        const char* value;
        bool toError;
    };
    const Case cases[] = {{"con", false}, {" CONOUT$ ", false}, {"User", false}, {"ERR", true}};
    for (const Case& c : cases) {
        ChildOptions options;
        options.environment = {{"TES_PRINT", c.value}};
        options.input = InputFrom::devNull;
        Child child = startChild(RELAX19_BINARY, options);
        std::string seen;
        if (c.toError) {
            ASSERT_TRUE(waitForError(child, seen, lineOne, 30)) << c.value;
        } else {
            ASSERT_TRUE(waitForOutput(child, seen, lineOne, 30)) << c.value;
        }
        kill(child.pid, SIGINT);
        ChildResult result = finishChild(child, 30);
        if (c.toError)
            result.error = seen + result.error;
        else
            result.output = seen + result.output;
        const std::string& report = c.toError ? result.error : result.output;
        EXPECT_EQ(report.rfind(lineOne, 0), 0u) << c.value << ": " << report;
    }
}

TEST(ReportOutput, BlockModeHoldsLinesUntilTheFinish) {
    const std::string path = temporaryPath("buffered");
    ChildOptions options;
    options.environment = {{"TES_PRINT", path}, {"TESS_BUFFERED", "yes"}};
    options.input = InputFrom::devNull;
    // Well past the rehearsal and the announcement of the measured run.
    const double intoTheRun = cpuSecondsIntoTheMeasuredRun(RELAX19_BINARY);
    Child child = startChild(RELAX19_BINARY, options);
    ASSERT_TRUE(waitForCpuSeconds(child, intoTheRun, secondsToTheMeasuredRun()));
    EXPECT_EQ(readFile(path), "");
    kill(child.pid, SIGINT);
    const ChildResult result = finishChild(child, 30);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
    const std::string content = readFile(path);
    EXPECT_EQ(content.rfind(linesBeforeRehearsal, 0), 0u);
    EXPECT_NE(content.find(" Wait for a while.\r\n"), std::string::npos);
    std::remove(path.c_str());
}

}  // namespace
