#pragma once
// Console events: control-C, control-BREAK and the closing of the console
// window, taken on the platform's thread.

namespace relax19::services {

constexpr int controlCEvent = 0;
constexpr int controlBreakEvent = 1;
constexpr int windowCloseEvent = 2;

// Writes "program aborting due to ... event" and ends the process with the
// event's number as status; returns false for any other event (logoff,
// shutdown), which the system then handles as it would without us.
bool onConsoleEvent(int event);

// Starts the event thread. Before any other thread exists.
void registerConsoleEvents();

}  // namespace relax19::services
