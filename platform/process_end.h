#pragma once
// How the process ends, and what it leaves behind.
#include <cstdint>

namespace relax19::platform {

// Identifies the calling thread; never 0. Signal-safe.
std::uintptr_t currentThreadIdentity();

// Waits for good: for a thread that must not go on while another one ends
// the process. Signal-safe.
[[noreturn]] void waitForProcessEnd();

// Ends the process at once with the whole 32-bit status where the system
// passes it (on POSIX the parent sees its low byte): no static destructors
// run while another thread may still be writing. Signal-safe.
[[noreturn]] void exitProcess(std::uint32_t status);

// Holds back what would end the process in the middle of a step, until
// releaseEndingSignals: the console events that a handler would take on
// the calling thread, and the signals whose default action ends the
// process (SIGTERM, SIGUSR1 and the like), which are then taken after it
// on whichever thread they come to. Windows ends a process it is asked to
// at once: there nothing is held. Signal-safe; not nested.
void holdEndingSignals();
void releaseEndingSignals();

// The system's error dialogs, or what stands for them, off for the process.
void suppressErrorDialogs();

// A closed pipe or a full file becomes a refused write the report can
// name, not a silent end of the process.
void keepOutputFailuresReportable();

}  // namespace relax19::platform
