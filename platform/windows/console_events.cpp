#include "platform/console_events.h"

#include "platform/windows/console_control.h"

#include <windows.h>

namespace relax19::platform {
namespace {

static_assert(consoleControlC == CTRL_C_EVENT && consoleControlBreak == CTRL_BREAK_EVENT &&
              consoleWindowClose == CTRL_CLOSE_EVENT && consoleLogoff == CTRL_LOGOFF_EVENT &&
              consoleShutdown == CTRL_SHUTDOWN_EVENT);

bool (*eventHandler)(int) = nullptr;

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
int __stdcall onConsoleControl(unsigned long controlType) {
    const int event = consoleEventOfControl(controlType);
    if (event < 0 || !eventHandler) return FALSE;
    return eventHandler(event) ? TRUE : FALSE;
}

void startConsoleEvents(bool (*onEvent)(int)) {
    eventHandler = onEvent;
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

}  // namespace relax19::platform
