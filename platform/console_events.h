#pragma once
// Console events: control-C, control-BREAK, the closing of the console
// window, logoff and shutdown, by their numbers on the console.

namespace relax19::platform {

enum ConsoleEvent : int {
    consoleControlC = 0,
    consoleControlBreak = 1,
    consoleWindowClose = 2,
    consoleLogoff = 5,
    consoleShutdown = 6,
};

// Hands every console event to `onEvent` on a thread of the platform's
// own, concurrently with the run. An event it returns false for gets the
// system's default handling. Once, at start-up, before any other thread
// is started.
void startConsoleEvents(bool (*onEvent)(int event));

}  // namespace relax19::platform
