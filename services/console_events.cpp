#include "services/console_events.h"

#include "platform/console_events.h"
#include "services/diagnostics.h"
#include "services/finish.h"

#include <atomic>

namespace relax19::services {
namespace {

std::atomic<int> eventsWhileEnding {0};

}  // namespace

static_assert(controlCEvent == platform::consoleControlC && controlBreakEvent == platform::consoleControlBreak &&
              windowCloseEvent == platform::consoleWindowClose);

bool onConsoleEvent(int event) {
    const char* name = nullptr;
    switch (event) {
        case controlCEvent: name = "control-C"; break;
        case controlBreakEvent: name = "control-BREAK"; break;
        case windowCloseEvent: name = "window-CLOSE"; break;
        default: return false;
    }
    // Taken by a handler on a thread that is already ending the process
    // (where the platform could start no event thread): that ending goes
    // on and gives its own line and status.
    if (processEndClaimedHere()) return true;
    // Another thread is ending the process, with its own line and status.
    // Should an event come again while it still is, that ending is stuck
    // (a diagnostic's write that nothing takes): the event ends the
    // process at once, with its status, writing nothing that could stick.
    if (processEndClaimedElsewhere()) {
        if (eventsWhileEnding.fetch_add(1) == 0) return true;
        endProcess(event);
    }
    claimProcessEnd();
    const FormatArgument argument = textArgument(name);
    issueDiagnostic(consoleEventAbort, &argument, 1);
    abortRun(event);
}

void registerConsoleEvents() { platform::startConsoleEvents(onConsoleEvent); }

}  // namespace relax19::services
