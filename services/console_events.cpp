#include "services/console_events.h"

#include "platform/console_events.h"
#include "services/diagnostics.h"
#include "services/finish.h"

#include <atomic>

namespace relax19::services {
namespace {

std::atomic<int> eventsWhileEnding {0};
std::atomic<int> endingEvent {-1};  // the event that began the ending; -1: none did

static_assert(controlCEvent == platform::consoleControlC && controlBreakEvent == platform::consoleControlBreak &&
              windowCloseEvent == platform::consoleWindowClose &&
              processorTimeLimitEvent == platform::processorTimeLimit);

const char* eventName(int event) {
    switch (event) {
        case controlCEvent: return "control-C";
        case controlBreakEvent: return "control-BREAK";
        case windowCloseEvent: return "window-CLOSE";
        case processorTimeLimitEvent: return "CPU-time-limit";
        default: return nullptr;
    }
}

void sayEvent(int event) {
    const FormatArgument argument = textArgument(eventName(event));
    issueDiagnostic(consoleEventAbort, &argument, 1);
}

}  // namespace

bool onConsoleEvent(int event) {
    const char* name = eventName(event);
    if (!name) return false;
    const int status = event == processorTimeLimitEvent ? processorTimeLimitStatus : event;
    // The process is being ended already, on this thread (interrupted by a
    // handler) or on another, with its own line and status. Should an event
    // come again while it still is, that ending is stuck (a write that
    // nothing takes: a diagnostic's, or the finish's of the held block):
    // the event ends the process at once, with its status, writing nothing
    // that could stick. An ending that an event began has had its event.
    if (processEndClaimedHere() || processEndClaimedElsewhere()) {
        // A hang-up comes with two signs, the end of the pause's input and
        // its signal, in either order: the second is the same event.
        if (event == windowCloseEvent && endingEvent.load() == windowCloseEvent) return true;
        // The run's own end, writing its held lines and its record, is let
        // finish what it writes, and then ends as the event does: its line,
        // its status. It is the ending's first event.
        int none = -1;
        if (endingEvent.compare_exchange_strong(none, event)) {
            if (takeEventIntoRunEnd(event, status, sayEvent)) {
                eventsWhileEnding.fetch_add(1);
                return true;
            }
            endingEvent.store(-1);
        }
        if (eventsWhileEnding.fetch_add(1) == 0) return true;
        endProcess(status);
    }
    // Named before the claim: a second sign of the same hang-up that comes
    // while the claim is made finds the ending its own, not a stuck one.
    int none = -1;
    endingEvent.compare_exchange_strong(none, event);
    claimProcessEnd();
    eventsWhileEnding.fetch_add(1);
    sayEvent(event);
    abortRun(status);
}

void registerConsoleEvents() { platform::startConsoleEvents(onConsoleEvent); }

}  // namespace relax19::services
