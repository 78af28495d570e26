#pragma once
// Console events: control-C, control-BREAK and the closing of the console
// window, taken on the platform's thread, or in a handler on the thread
// they interrupt where the platform could start none. Signal-safe.

namespace relax19::services {

constexpr int controlCEvent = 0;
constexpr int controlBreakEvent = 1;
constexpr int windowCloseEvent = 2;

// Writes "program aborting due to ... event" and ends the process with the
// event's number as status; returns false for any other event (logoff,
// shutdown), which the system then handles as it would without us.
// While another thread ends the process, the first event leaves it to that
// ending and returns true; a further one ends the process with its status
// at once. On the thread that ends the process, it returns true.
bool onConsoleEvent(int event);

// Starts the event thread. Before any other thread exists.
void registerConsoleEvents();

}  // namespace relax19::services
