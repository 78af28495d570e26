#include "platform/terminal.h"

#include <cerrno>
#include <termios.h>

namespace platform {

bool terminalHungUp(int fd) {
    // A hung-up terminal refuses its settings with EIO; anything that is
    // not a terminal refuses them with ENOTTY.
    termios settings {};
    return tcgetattr(fd, &settings) != 0 && errno == EIO;
}

}  // namespace platform
