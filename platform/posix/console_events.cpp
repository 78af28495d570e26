#include "platform/console_events.h"

#include "platform/posix/signals.h"

namespace relax19::platform {
namespace {

bool (*eventHandler)(int) = nullptr;

void onInterrupt(int signalNumber) {
    const int event = consoleEventOfSignal(signalNumber);
    if (event >= 0) eventHandler(event);
}

}  // namespace

void startConsoleEvents(bool (*onEvent)(int)) {
    eventHandler = onEvent;
    startInterruptThread(onInterrupt);
}

}  // namespace relax19::platform
