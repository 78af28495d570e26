#include "platform/standard_handles.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace relax19::platform {
namespace {

bool guarded = false;
bool wasOpen[3] = {true, true, true};

}  // namespace

void guardStandardHandles() {
    if (guarded) return;
    guarded = true;
    for (int fd = 0; fd < 3; ++fd) wasOpen[fd] = ::fcntl(fd, F_GETFD) != -1;
    for (int fd = 0; fd < 3; ++fd) {
        if (wasOpen[fd]) continue;
        // A later open would take the lowest free number, this one: the
        // null device holds it instead. It is the lowest free number now,
        // as the ones below it are open by this time.
        int null;
        do {
            null = ::open("/dev/null", O_RDWR);
        } while (null < 0 && errno == EINTR);
        if (null < 0) return;
        if (null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

bool standardHandleWasOpen(StandardStream stream) {
    guardStandardHandles();
    return wasOpen[static_cast<int>(standardHandle(stream))];
}

}  // namespace relax19::platform
