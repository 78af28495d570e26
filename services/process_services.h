#pragma once
// What surrounds the run: start-up services, the run under the fault
// handler, the finish and the exit status.

namespace relax19::services {

// Once, before the run: floating-point environment, console events, the
// error-dialog switch, fault reports. Further calls do nothing.
void startProcessServices();

// Runs `run` under the exception reports, then the finish, and ends the
// process with the finish's status (0). A breakpoint under
// TES__IS_DEBUGGER_PRESENT abandons the run and comes back here.
[[noreturn]] void runUnderServices(void (*run)());

}  // namespace relax19::services
