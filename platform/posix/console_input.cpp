#include "platform/console_input.h"

#include <cerrno>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace relax19::platform {

long readStandardInput(char* buffer, std::size_t capacity) {
    for (;;) {
        const ssize_t count = ::read(STDIN_FILENO, buffer, capacity);
        if (count >= 0) return static_cast<long>(count);
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        // An input handed over in non-blocking mode (or left so by a
        // command run at the pause) has nothing yet: that is no end.
        pollfd entry {STDIN_FILENO, POLLIN, 0};
        while (::poll(&entry, 1, -1) < 0) {
            if (errno != EINTR) return -1;
        }
    }
}

bool standardInputHungUp() {
    // A hung-up terminal refuses its settings with EIO; anything that is
    // not a terminal refuses them with ENOTTY.
    termios settings {};
    return tcgetattr(STDIN_FILENO, &settings) != 0 && errno == EIO;
}

}  // namespace relax19::platform
