#include "services/console_events.h"

#include "platform/signals.h"
#include "services/diagnostics.h"
#include "services/finish.h"

#include <csignal>

namespace relax19::services {
namespace {

void onInterrupt(int signalNumber) { onConsoleEvent(consoleEventOfSignal(signalNumber)); }

}  // namespace

int consoleEventOfSignal(int signalNumber) {
    switch (signalNumber) {
        case SIGINT: return controlCEvent;
        case SIGQUIT: return controlBreakEvent;
        case SIGHUP: return windowCloseEvent;
        default: return -1;
    }
}

bool onConsoleEvent(int event) {
    const char* name = nullptr;
    switch (event) {
        case controlCEvent: name = "control-C"; break;
        case controlBreakEvent: name = "control-BREAK"; break;
        case windowCloseEvent: name = "window-CLOSE"; break;
        default: return false;
    }
    claimProcessEnd();
    const FormatArgument argument = textArgument(name);
    issueDiagnostic(consoleEventAbort, &argument, 1);
    abortRun(event);
}

void registerConsoleEvents() { platform::startInterruptThread(onInterrupt); }

}  // namespace relax19::services
