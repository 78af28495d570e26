#include "services/process_services.h"

#include "platform/output_handle.h"
#include "platform/signals.h"
#include "platform/standard_descriptors.h"
#include "platform/stack_walk.h"
#include "services/console_events.h"
#include "services/env_flag.h"
#include "services/exception_report.h"
#include "services/finish.h"
#include "services/fp_environment.h"

#include <csetjmp>
#include <sys/resource.h>

namespace relax19::services {
namespace {

bool started = false;
sigjmp_buf abandonPoint;

}  // namespace

void startProcessServices() {
    if (started) return;
    platform::guardStandardDescriptors();
    setFloatingPointEnvironment();
    // The interrupts are blocked before any thread exists, so only the
    // event thread ever takes them.
    registerConsoleEvents();
    if (isEnvFlagSet("TES_NOERROR_DIALOGS")) {
        // Linux shows no error dialogs; the nearest thing a fault leaves
        // behind for a user to deal with is a core file, so none is made.
        const rlimit none {0, 0};
        setrlimit(RLIMIT_CORE, &none);
    }
    platform::ignoreOutputSignals();
    platform::initStackWalk();
    installExceptionReports();
    setFloatingPointEnvironment();
    started = true;
}

void runUnderServices(void (*run)()) {
    if (sigsetjmp(abandonPoint, 1) == 0) {
        armAbandonPoint(&abandonPoint);
        run();
    }
    armAbandonPoint(nullptr);
    claimProcessEnd();
    endProcess(finishRun());
}

}  // namespace relax19::services
