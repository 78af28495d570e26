// Console interrupts against the real benchmark while it runs.
#include "tests/support/child_process.h"
#include "tests/support/report_texts.h"

#include <csignal>
#include <gtest/gtest.h>

namespace {

using namespace testing_support;

TEST(Interrupts, EachEventEndsTheRunWithItsStatusAndKeepsTheLines) {
    struct Case {
        int signalNumber;
        int status;
        const char* name;
    };
    const Case cases[] = {{SIGINT, 0, "control-C"}, {SIGQUIT, 1, "control-BREAK"}, {SIGHUP, 2, "window-CLOSE"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (windowsPrograms() && c.signalNumber != SIGINT) {
            // The event handler's mapping of all three is a platform test.
            skipRow(c.name, c.signalNumber == SIGQUIT ? "Wine ends the program at SIGQUIT without a control-BREAK"
                                                      : "Wine kills the program at a hang-up without a window-CLOSE");
            continue;
        }
        ChildOptions options;
        options.input = InputFrom::devNull;
        Child child = startChild(RELAX19_BINARY, options);
        std::string seen;
        const bool announced = waitForOutput(child, seen, "Wait for a while.\r\n", 120);
        EXPECT_TRUE(announced) << seen;
        kill(child.pid, c.signalNumber);
        ChildResult result = finishChild(child, 30);
        if (!announced) continue;
        EXPECT_TRUE(result.exited) << "ended by signal " << result.signal;
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.error, std::string("vexlog: error (200): program aborting due to ") + c.name + " event\r\n");
        const auto lines = splitCrLf(seen + result.output);
        if (lines.size() != 10u) {
            ADD_FAILURE() << seen + result.output;
            continue;
        }
        EXPECT_EQ(lines[0], reportLineOne);
        // The rehearsal's residual is the same on every processor.
        EXPECT_TRUE(lines[4].ends_with("  1.6839170E-03")) << lines[4];
        EXPECT_EQ(lines[8], " Wait for a while.");
        EXPECT_EQ(lines[9], "");
    }
}

TEST(Interrupts, TerminationSignalKeepsItsDefault) {
    ChildOptions options;
    options.input = InputFrom::devNull;
    Child child = startChild(RELAX19_BINARY, options);
    std::string seen;
    ASSERT_TRUE(waitForOutput(child, seen, "Wait for a while.\r\n", 60));
    kill(child.pid, SIGTERM);
    const ChildResult result = finishChild(child, 30);
    EXPECT_FALSE(result.exited);
    EXPECT_EQ(result.signal, SIGTERM);
    EXPECT_EQ(result.error, "");
}

TEST(Interrupts, ControlCAtThePauseEndsWithStatusZero) {
    // A command typed at the pause that outlives the signal: the event still
    // ends the benchmark.
    ChildOptions options;
    options.arguments = {"pause"};
    options.input = InputFrom::text;
    options.keepInputOpen = true;
    Child child = startChild(FAULT_PROGRAM, options);
    std::string seen;
    ASSERT_TRUE(waitForOutput(child, seen, "to continue.\n", 30));
    kill(child.pid, SIGINT);
    const ChildResult result = finishChild(child, 30);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
}

}  // namespace
