#include "platform/process_end.h"

#include "platform/posix/signals.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace relax19::platform {

std::uintptr_t currentThreadIdentity() {
    // The thread's own control block: distinct for every live thread and
    // never null.
    static_assert(sizeof(pthread_t) <= sizeof(std::uintptr_t));
    return static_cast<std::uintptr_t>(pthread_self());
}

void waitForProcessEnd() {
    for (;;) pause();
}

void exitProcess(std::uint32_t status) { _exit(static_cast<int>(status)); }

void suppressErrorDialogs() {
    // Linux shows no error dialogs; the nearest thing a fault leaves
    // behind for a user to deal with is a core file, so none is made.
    const rlimit none {0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

void keepOutputFailuresReportable() { ignoreOutputSignals(); }

}  // namespace relax19::platform
