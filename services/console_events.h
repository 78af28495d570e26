#pragma once
// Console interrupts: control-C, control-BREAK and the closing of the
// terminal, taken on their own thread.

namespace relax19::services {

constexpr int controlCEvent = 0;
constexpr int controlBreakEvent = 1;
constexpr int windowCloseEvent = 2;

// Writes "program aborting due to ... event" and ends the process with the
// event's number as status; returns false for any other event.
bool onConsoleEvent(int event);

// SIGINT is control-C, SIGQUIT control-BREAK, SIGHUP the closed terminal.
int consoleEventOfSignal(int signalNumber);

// Starts the event thread. Before any other thread exists.
void registerConsoleEvents();

}  // namespace relax19::services
