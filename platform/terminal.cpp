#include "platform/terminal.h"

#include <cerrno>
#include <termios.h>

namespace relax19::platform {

bool terminalHungUp(int fd) {
    // A hung-up terminal refuses its settings with EIO; anything that is
    // not a terminal refuses them with ENOTTY.
    termios settings {};
    return tcgetattr(fd, &settings) != 0 && errno == EIO;
}

}  // namespace relax19::platform
