#include "platform/console_events.h"

#include "platform/windows/console_control.h"

#include <atomic>
#include <cstdint>
#include <windows.h>

namespace relax19::platform {
namespace {

static_assert(consoleControlC == CTRL_C_EVENT && consoleControlBreak == CTRL_BREAK_EVENT &&
              consoleWindowClose == CTRL_CLOSE_EVENT && consoleLogoff == CTRL_LOGOFF_EVENT &&
              consoleShutdown == CTRL_SHUTDOWN_EVENT);

bool (*eventHandler)(int) = nullptr;
std::atomic<bool> commandRunning {false};

// An event handed to a thread of its own, with the system's thread that
// delivered it. Slots are taken in turn; a slot is read at once by the
// thread it was filled for, long before the ring comes round to it again.
struct EventStart {
    int event;
    HANDLE deliverer;
};
EventStart eventStarts[16];
std::atomic<unsigned> nextEventStart {0};

DWORD WINAPI runEvent(void* parameter) {
    const EventStart start = *static_cast<EventStart*>(parameter);
    // The thread that delivered the event ends as soon as it has handed it
    // over; the process may not end while it does: Wine then gives the
    // process that thread's exit code, not the event's status. A thread
    // that returns from the handler ends at once; the bound only keeps a
    // system whose delivering thread lingers from holding the event back.
    if (start.deliverer) {
        WaitForSingleObject(start.deliverer, 2000);
        CloseHandle(start.deliverer);
    }
    eventHandler(start.event);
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
    // The console sends control-C and control-BREAK to every process on
    // it: while a command runs, they are the command's to act on, and
    // taken here as done with (what POSIX's system() does with SIGINT and
    // SIGQUIT). The window's closing ends every process on the console
    // whatever a handler answers: it ends the run, as it always does.
    if ((event == consoleControlC || event == consoleControlBreak) && commandRunning.load()) return TRUE;
    if (event == consoleControlC || event == consoleControlBreak) {
        EventStart& start = eventStarts[nextEventStart.fetch_add(1) % (sizeof eventStarts / sizeof eventStarts[0])];
        start.event = event;
        start.deliverer = nullptr;
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &start.deliverer, SYNCHRONIZE,
                        FALSE, 0);
        const HANDLE thread =
            CreateThread(nullptr, 1024 * 1024, runEvent, &start, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (thread) {
            CloseHandle(thread);
            return TRUE;
        }
        if (start.deliverer) CloseHandle(start.deliverer);
    }
    return eventHandler(event) ? TRUE : FALSE;
}

void startConsoleEvents(bool (*onEvent)(int)) {
    eventHandler = onEvent;
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

// Control-C cannot be ignored from the start on Windows in a way the
// program would keep (a new process group's control-C never comes), and
// the other events cannot be ignored at all: each that is known arrives.
bool consoleEventArrives(int event) { return consoleEventOfControl(static_cast<unsigned long>(event)) >= 0; }

ConsoleLentToCommand::ConsoleLentToCommand() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    modeKept = input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode);
    inputMode = mode;
    commandRunning.store(true);
}

ConsoleLentToCommand::~ConsoleLentToCommand() {
    // The console's input as the pause left it, whatever mode the command
    // set (a program ended while it read keys one by one).
    if (modeKept) SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), inputMode);
    commandRunning.store(false);
}

}  // namespace relax19::platform
