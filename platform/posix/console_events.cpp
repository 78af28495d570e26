#include "platform/console_events.h"

#include "platform/posix/signals.h"

namespace relax19::platform {
namespace {

bool (*eventHandler)(int) = nullptr;

// The events whose signals were ignored when the process started: they
// are left so.
bool ignoredAtStart[3] = {};

constexpr int eventSignals[3] = {SIGINT, SIGQUIT, SIGHUP};

void onInterrupt(int signalNumber) {
    const int event = consoleEventOfSignal(signalNumber);
    if (event >= 0) eventHandler(event);
}

}  // namespace

void startConsoleEvents(bool (*onEvent)(int)) {
    eventHandler = onEvent;
    for (int signalNumber : eventSignals) {
        const int event = consoleEventOfSignal(signalNumber);
        struct sigaction current {};
        sigaction(signalNumber, nullptr, &current);
        ignoredAtStart[event] = !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN;
    }
    startInterruptThread(onInterrupt);
}

bool consoleEventArrives(int event) {
    if (event < 0 || event >= 3) return false;
    return !ignoredAtStart[event];
}

}  // namespace relax19::platform
