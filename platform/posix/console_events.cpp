/*
 * Passes SIGINT, SIGQUIT and SIGHUP to one registered handler as event numbers, and records at the
 * start which were ignored, so that a caller can ask whether an event will come.
 */
#include "platform/console_events.h"

#include "platform/posix/signals.h"

#include <iterator>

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
    // Set before the thread starts: onInterrupt calls it without a null check.
    eventHandler = onEvent;
    for (int signalNumber : eventSignals) {
        const int event = consoleEventOfSignal(signalNumber);
        struct sigaction current {};
        sigaction(signalNumber, nullptr, &current);
        ignoredAtStart[event] = ignoresSignal(current);
    }
    startInterruptThread(onInterrupt);
}

// Until startConsoleEvents has filled the record, events 0 to 2 all give true; -1 or 3 gives
// false.
bool consoleEventArrives(int event) {
    if (event < 0 || event >= static_cast<int>(std::size(ignoredAtStart))) return false;
    return !ignoredAtStart[event];
}

}  // namespace relax19::platform
