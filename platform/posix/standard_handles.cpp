#include "platform/standard_handles.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace relax19::platform {
namespace {

bool guarded = false;
bool wasOpen[3] = {true, true, true};

// A descriptor that holds a missing standard one's number, at the lowest
// free number: the null device; where the system has none (a minimal
// container, a chroot), the read end of a pipe whose write end is closed,
// which reads as an ended input and refuses writes as the closed
// descriptor did; where only one descriptor is left for it, the root
// folder opened as a path only, which reads and writes nothing. -1 when
// none can be had: then no open of the program can take the number either
// (it lies beyond the process's limit), or the system is out of memory.
int placeholder() {
    int held;
    do {
        held = ::open("/dev/null", O_RDWR);
    } while (held < 0 && errno == EINTR);
    if (held >= 0) return held;
    int ends[2];
    if (::pipe(ends) == 0) {
        ::close(ends[1]);
        return ends[0];
    }
#if defined(O_PATH)
    return ::open("/", O_PATH | O_DIRECTORY);
#else
    return ::open("/", O_RDONLY | O_DIRECTORY);
#endif
}

}  // namespace

void guardStandardHandles() {
    if (guarded) return;
    guarded = true;
    for (int fd = 0; fd < 3; ++fd) wasOpen[fd] = ::fcntl(fd, F_GETFD) != -1;
    for (int fd = 0; fd < 3; ++fd) {
        if (wasOpen[fd]) continue;
        // A later open would take the lowest free number, this one: a
        // placeholder holds it instead. It is the lowest free number now,
        // as the ones below it are open by this time (a pipe's write end,
        // which takes the next one, is closed again at once).
        const int held = placeholder();
        if (held < 0) return;
        if (held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

bool standardHandleWasOpen(StandardStream stream) {
    guardStandardHandles();
    return wasOpen[static_cast<int>(standardHandle(stream))];
}

}  // namespace relax19::platform
