// Console interrupts against the real benchmark while it runs.
#include "tests/support/child_process.h"
#include "tests/support/measured_run_point.h"
#include "tests/support/report_texts.h"

#include <csignal>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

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
        const bool announced = waitForOutput(child, seen, "Wait for a while.\r\n", secondsToTheMeasuredRun());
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
    ASSERT_TRUE(waitForOutput(child, seen, "Wait for a while.\r\n", secondsToTheMeasuredRun()));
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

// While a command typed at the pause runs, the terminal's interrupts are
// the command's: the benchmark neither ends of them nor leaves the command
// behind, and finds its terminal in the mode it left it in. Each step waits
// for all the output so far, then types.
TEST(Interrupts, ACommandRunAtThePauseOwnsTheTerminal) {
    if (windowsPrograms()) GTEST_SKIP() << "Wine puts a console of its own between a terminal and the program";
    struct Step {
        std::string outputSoFar;
        std::string typed;  // empty: the terminal hangs up
    };
    struct Case {
        const char* label;
        std::vector<Step> steps;
        int status;
        std::string error;
    };
    const std::string& prompt = pausePrompt;
    const std::string readyAndWaiting = "echo ready; read x; echo \"got [$x]\"\n";
    const std::string controlC = "vexlog: error (200): program aborting due to control-C event\r\n";
    const Case cases[] = {
        {"control-C ends the command, and the pause asks again",
         {{prompt, readyAndWaiting}, {prompt + "ready\n", "\x03"}, {prompt + "ready\n" + prompt, "\n"}}, 0, ""},
        {"control-BREAK ends the command, and the pause asks again",
         {{prompt, readyAndWaiting}, {prompt + "ready\n", "\x1c"}, {prompt + "ready\n" + prompt, "\n"}}, 0, ""},
        {"control-C to a command that ignores it: the benchmark waits for the command",
         {{prompt, "trap '' INT; " + readyAndWaiting},
          {prompt + "ready\n", "\x03"},
          {prompt + "ready\n", "line\n"},
          {prompt + "ready\ngot [line]\n" + prompt, "\n"}},
         0, ""},
        {"control-BREAK to a command that ignores it: the benchmark waits for the command",
         {{prompt, "trap '' QUIT; " + readyAndWaiting},
          {prompt + "ready\n", "\x1c"},
          {prompt + "ready\n", "line\n"},
          {prompt + "ready\ngot [line]\n" + prompt, "\n"}},
         0, ""},
        // Control-D is the end of input again only in the line mode.
        {"a command that leaves the terminal out of its line mode",
         {{prompt, "stty -icanon -echo min 1\n"}, {prompt + prompt, "\x04"}}, 0, ""},
        {"a command that leaves the terminal raw", {{prompt, "stty raw\n"}, {prompt + prompt, "\x04"}}, 0, ""},
        // Once the command has ended, the interrupts are the benchmark's.
        {"control-C after a command", {{prompt, "true\n"}, {prompt + prompt, "\x03"}}, 0, controlC},
        {"the terminal hangs up while a command runs",
         {{prompt, readyAndWaiting}, {prompt + "ready\n", ""}}, 2,
         "vexlog: error (200): program aborting due to window-CLOSE event\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ChildOptions options;
        options.arguments = {"pause"};
        options.input = InputFrom::terminal;
        Child child = startChild(FAULT_PROGRAM, options);
        std::string output;
        termios found {};
        bool foundMode = false;
        for (const Step& step : c.steps) {
            if (!waitForOutput(child, output, step.outputSoFar, 30)) {
                ADD_FAILURE() << "waited for " << step.outputSoFar << "\nhad " << output;
                break;
            }
            if (!foundMode) foundMode = tcgetattr(child.inputFd, &found) == 0;
            if (step.typed.empty()) {
                close(child.inputFd);
                child.inputFd = -1;
                break;
            }
            // The terminal's mode, read through its master side, as the
            // benchmark found it at its first prompt.
            if (&step != &c.steps.front() && step.outputSoFar.ends_with(prompt)) {
                termios now {};
                ASSERT_EQ(tcgetattr(child.inputFd, &now), 0);
                EXPECT_EQ(now.c_lflag, found.c_lflag);
                EXPECT_EQ(now.c_iflag, found.c_iflag);
                EXPECT_EQ(now.c_oflag, found.c_oflag);
            }
            writeInput(child, step.typed);
        }
        const ChildResult result = finishChild(child, 30);
        EXPECT_TRUE(result.exited) << "signal " << result.signal << (result.timedOut ? ", timed out" : "");
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.error, c.error);
    }
}

}  // namespace
