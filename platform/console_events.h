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
    // Not the console's: the processor-time limit of the process reached
    // (POSIX's soft limit; Windows ends a process at a job's limit itself).
    processorTimeLimit = 16,
};

// Hands every console event to `onEvent` on a thread of the platform's
// own, concurrently with the run; while it runs, a further event still
// comes to it (on another thread, or nested in a handler), so that an
// ending that waits can be ended. Where the system lets no such thread be
// started, `onEvent` runs instead on a thread the event interrupts, as a
// signal handler does, possibly one in the middle of ending the process:
// so it must be signal-safe. An event it returns false for gets the
// system's default handling. Once, at start-up, before any other thread
// is started.
void startConsoleEvents(bool (*onEvent)(int event));

// Whether the event reaches the handler at all: not one that the process
// was started with ignored (a hang-up under nohup, control-C in a
// background job), which stays ignored. After startConsoleEvents.
bool consoleEventArrives(int event);

}  // namespace relax19::platform
