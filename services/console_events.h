#pragma once
// Console events: control-C, control-BREAK and the closing of the console
// window, taken on the platform's thread, or in a handler on the thread
// they interrupt where the platform could start none. Signal-safe.

namespace relax19::services {

constexpr int controlCEvent = 0;
constexpr int controlBreakEvent = 1;
constexpr int windowCloseEvent = 2;
// The processor-time limit reached (POSIX's SIGXCPU at the soft limit). Its
// status is the one a shell shows for a process that signal ends (128 +
// 24), so a script that tested for it still can; no other end of the
// program gives it. No core file: a limit reached is no fault.
constexpr int processorTimeLimitEvent = 16;
constexpr int processorTimeLimitStatus = 152;

// Writes "program aborting due to ... event" and ends the process with the
// event's number as status (the processor-time limit: its own status);
// returns false for any other event (logoff, shutdown), which the system
// then handles as it would without us. While the process is being ended
// (on this thread or another), the first event leaves it to that ending
// and returns true, and a further one ends the process with its status at
// once; an ending that an event began counts as that first event. A
// window-CLOSE while a window-CLOSE ends the process is the same hang-up's
// other sign and is left to it.
bool onConsoleEvent(int event);

// Starts the event thread. Before any other thread exists.
void registerConsoleEvents();

}  // namespace relax19::services
