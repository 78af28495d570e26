#include "services/console_events.h"

#include "platform/console_events.h"
#include "services/diagnostics.h"
#include "services/finish.h"

namespace relax19::services {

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
    claimProcessEnd();
    const FormatArgument argument = textArgument(name);
    issueDiagnostic(consoleEventAbort, &argument, 1);
    abortRun(event);
}

void registerConsoleEvents() { platform::startConsoleEvents(onConsoleEvent); }

}  // namespace relax19::services
