#include "platform/process_end.h"

#include <windows.h>

namespace relax19::platform {

// The system numbers every live thread, from 1 up.
std::uintptr_t currentThreadIdentity() { return GetCurrentThreadId(); }

void waitForProcessEnd() {
    for (;;) Sleep(INFINITE);
}

// TerminateProcess, not ExitProcess: ExitProcess stops the other threads
// wherever they are and then runs every library's detach code on this one,
// which can wait for good on a lock a stopped thread held (the console-event
// thread may be in the middle of a write). Everything written so far has
// been handed to the system already; nothing of the process is left to
// flush.
void exitProcess(std::uint32_t status) {
    TerminateProcess(GetCurrentProcess(), status);
    // Terminating the process ends this thread with it; in case the call
    // returns first, nothing more runs here.
    waitForProcessEnd();
}

void suppressErrorDialogs() {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

// Windows has no signal for a closed pipe or a full disk: the write is
// refused with its error, which the report names.
void keepOutputFailuresReportable() {}

void holdEndingSignals() {}

void releaseEndingSignals() {}

}  // namespace relax19::platform
