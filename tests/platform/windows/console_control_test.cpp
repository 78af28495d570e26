// The console's control events as the program's console events, called
// directly: Wine delivers only control-C to a program, the other events
// never reach it there.
#include "platform/console_events.h"
#include "platform/windows/console_control.h"

#include <atomic>
#include <gtest/gtest.h>
#include <vector>
#include <windows.h>

namespace {

using namespace relax19::platform;

// The events handed over, from whichever thread they come on.
std::atomic<int> handedCount {0};
std::atomic<int> handedEvent {-1};

bool takeTheThree(int event) {
    handedEvent.store(event);
    handedCount.fetch_add(1);
    return event == consoleControlC || event == consoleControlBreak || event == consoleWindowClose;
}

// The events handed over once the handler has answered: control-C and
// control-BREAK come on a thread of their own, a moment later.
std::vector<int> handedSoFar(bool comesLater) {
    for (int round = 0; comesLater && handedCount.load() == 0 && round < 10000; ++round) Sleep(1);
    return handedCount.load() == 0 ? std::vector<int> {} : std::vector<int>(handedCount.load(), handedEvent.load());
}

TEST(ConsoleControl, EachControlEventIsTheProgramsEventAndGetsTheProgramsAnswer) {
    startConsoleEvents(takeTheThree);
    struct Case {
        DWORD control;
        int event;      // -1: none the program knows
        BOOL answer;    // FALSE: the system's default handling follows
    };
    const Case cases[] = {
        {CTRL_C_EVENT, consoleControlC, TRUE},
        {CTRL_BREAK_EVENT, consoleControlBreak, TRUE},
        {CTRL_CLOSE_EVENT, consoleWindowClose, TRUE},
        // Logoff and shutdown are handed on and left to the system.
        {CTRL_LOGOFF_EVENT, consoleLogoff, FALSE},
        {CTRL_SHUTDOWN_EVENT, consoleShutdown, FALSE},
        {3, -1, FALSE},
        {4, -1, FALSE},
        {7, -1, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        handedCount.store(0);
        handedEvent.store(-1);
        EXPECT_EQ(consoleEventOfControl(c.control), c.event);
        EXPECT_EQ(onConsoleControl(c.control), c.answer);
        const bool ownThread = c.event == consoleControlC || c.event == consoleControlBreak;
        if (c.event >= 0)
            EXPECT_EQ(handedSoFar(ownThread), std::vector<int> {c.event});
        else
            EXPECT_TRUE(handedSoFar(false).empty());
    }
}

// While a command runs at the pause, the console sends control-C and
// control-BREAK to it as to every process on the console: they are the
// command's, and taken here as done with; the window's closing is the
// program's as ever.
TEST(ConsoleControl, WhileACommandRunsItsInterruptsAreLeftToIt) {
    startConsoleEvents(takeTheThree);
    struct Case {
        DWORD control;
        bool handedOn;
    };
    const Case cases[] = {{CTRL_C_EVENT, false}, {CTRL_BREAK_EVENT, false}, {CTRL_CLOSE_EVENT, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        const bool ownThread = c.control == CTRL_C_EVENT || c.control == CTRL_BREAK_EVENT;
        handedCount.store(0);
        {
            const ConsoleLentToCommand lent;
            EXPECT_EQ(onConsoleControl(c.control), TRUE);
        }
        // None handed on comes later either: the handler started no thread.
        EXPECT_EQ(handedSoFar(c.handedOn && ownThread).size(), c.handedOn ? 1u : 0u);
        // The command has ended: the event is the program's again.
        handedCount.store(0);
        EXPECT_EQ(onConsoleControl(c.control), TRUE);
        EXPECT_EQ(handedSoFar(ownThread), std::vector<int> {consoleEventOfControl(c.control)});
    }
}

}  // namespace
