/*
 * Waits by suspending the calling thread in the system's scheduler.
 */
#include "platform/idle_wait.h"

#include <windows.h>

namespace relax19::platform {

// Zero merely yields the time slice; 0xFFFFFFFF is INFINITE, never returning.
void idleFor(unsigned milliseconds) { Sleep(milliseconds); }

}  // namespace relax19::platform
