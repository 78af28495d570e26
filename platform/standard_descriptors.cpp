#include "platform/standard_descriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace relax19::platform {
namespace {

bool guarded = false;
bool wasOpen[3] = {true, true, true};

}  // namespace

void guardStandardDescriptors() {
    if (guarded) return;
    guarded = true;
    for (int fd = 0; fd < 3; ++fd) wasOpen[fd] = ::fcntl(fd, F_GETFD) != -1;
    for (int fd = 0; fd < 3; ++fd) {
        if (wasOpen[fd]) continue;
        // The lowest free number: this descriptor's, as the ones below it are open by now.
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

bool standardDescriptorWasOpen(int fd) {
    guardStandardDescriptors();
    return fd < 0 || fd > 2 || wasOpen[fd];
}

}  // namespace relax19::platform
