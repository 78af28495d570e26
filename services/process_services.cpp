#include "services/process_services.h"

#include "platform/process_end.h"
#include "platform/processor_exceptions.h"
#include "platform/stack_walk.h"
#include "platform/standard_handles.h"
#include "services/console_events.h"
#include "services/env_flag.h"
#include "services/exception_report.h"
#include "services/finish.h"
#include "services/fp_environment.h"

namespace relax19::services {
namespace {

bool started = false;

}  // namespace

void startProcessServices() {
    if (started) return;
    platform::guardStandardHandles();
    setFloatingPointEnvironment();
    // The console events are set up before any thread exists, so only the
    // platform's event thread ever takes them.
    registerConsoleEvents();
    if (isEnvFlagSet("TES_NOERROR_DIALOGS")) platform::suppressErrorDialogs();
    platform::keepOutputFailuresReportable();
    platform::initStackWalk();
    installExceptionReports();
    setFloatingPointEnvironment();
    started = true;
}

void runUnderServices(void (*run)()) {
    platform::runAbandonable(run);
    endRun();
}

}  // namespace relax19::services
