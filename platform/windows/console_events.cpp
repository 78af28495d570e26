#include "platform/console_events.h"

#include "platform/windows/console_control.h"

#include <cstdint>
#include <windows.h>

namespace relax19::platform {
namespace {

static_assert(consoleControlC == CTRL_C_EVENT && consoleControlBreak == CTRL_BREAK_EVENT &&
              consoleWindowClose == CTRL_CLOSE_EVENT && consoleLogoff == CTRL_LOGOFF_EVENT &&
              consoleShutdown == CTRL_SHUTDOWN_EVENT);

bool (*eventHandler)(int) = nullptr;

DWORD WINAPI runEvent(void* parameter) {
    eventHandler(static_cast<int>(reinterpret_cast<std::uintptr_t>(parameter)));
    return 0;
}

}  // namespace

int consoleEventOfControl(unsigned long controlType) {
    switch (controlType) {
        case CTRL_C_EVENT: return consoleControlC;
        case CTRL_BREAK_EVENT: return consoleControlBreak;
        case CTRL_CLOSE_EVENT: return consoleWindowClose;
        case CTRL_LOGOFF_EVENT: return consoleLogoff;
        case CTRL_SHUTDOWN_EVENT: return consoleShutdown;
        default: return -1;
    }
}

// FALSE hands the event on to the next handler and finally to the
// system's default, which ends the process (for logoff and shutdown, what
// the system would do without us).
//
// A further event is not delivered while the handler of an earlier one
// still runs (so under Wine), and the ending that control-C begins may
// wait in a write that nothing takes (the finish's of the held block),
// which a further event must still be able to end: control-C and
// control-BREAK run on a thread of the program's own, one per event, and
// are taken at once. The closing of the window runs here: the system ends
// the process as soon as its handler returns. Where no thread can be had,
// the event runs here too.
int __stdcall onConsoleControl(unsigned long controlType) {
    const int event = consoleEventOfControl(controlType);
    if (event < 0 || !eventHandler) return FALSE;
    if (event == consoleControlC || event == consoleControlBreak) {
        const HANDLE thread =
            CreateThread(nullptr, 1024 * 1024, runEvent, reinterpret_cast<void*>(static_cast<std::uintptr_t>(event)),
                         STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (thread) {
            CloseHandle(thread);
            return TRUE;
        }
    }
    return eventHandler(event) ? TRUE : FALSE;
}

void startConsoleEvents(bool (*onEvent)(int)) {
    eventHandler = onEvent;
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

}  // namespace relax19::platform
