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

// The system's error dialogs, or what stands for them, off for the process.
void suppressErrorDialogs();

// A closed pipe or a full file becomes a refused write the report can
// name, not a silent end of the process.
void keepOutputFailuresReportable();

}  // namespace relax19::platform
