/*
 * Calls a routine at a steady pace on a thread of its own; one event both times the pause and ends
 * the loop, a timed-out wait being a tick.
 */
#include "platform/ticker.h"

#include <windows.h>

namespace relax19::platform {
namespace {

HANDLE stopEvent = nullptr;
HANDLE thread = nullptr;
void (*tickRoutine)() = nullptr;
DWORD interval = 0;

// The console's control events come on threads of the system's own:
// this one takes none.
DWORD WINAPI tickLoop(void*) {
    ULONGLONG next = GetTickCount64();
    for (;;) {
        // Counted from the last due time, so delays do not add up: after a slow tick the missed
        // ones follow at once, with a wait of 0.
        next += interval;
        const ULONGLONG now = GetTickCount64();
        const DWORD wait = next > now ? static_cast<DWORD>(next - now) : 0;
        if (WaitForSingleObject(stopEvent, wait) != WAIT_TIMEOUT) return 0;
        tickRoutine();
    }
}

}  // namespace

bool startTicker(void (*tick)(), unsigned milliseconds) {
    if (thread) return false;
    if (!stopEvent) stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!stopEvent) return false;
    ResetEvent(stopEvent);
    tickRoutine = tick;
    interval = milliseconds;
    thread = CreateThread(nullptr, 64 * 1024, tickLoop, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    return thread != nullptr;
}

void stopTicker() {
    if (!thread) return;
    SetEvent(stopEvent);
    // No tick runs once this returns; the tick routine itself must not call it, as the thread
    // would wait for its own end.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    thread = nullptr;
}

}  // namespace relax19::platform
