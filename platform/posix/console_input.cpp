#include "platform/console_input.h"

#include <cerrno>
#include <termios.h>
#include <unistd.h>

namespace relax19::platform {

long readStandardInput(char* buffer, std::size_t capacity) {
    ssize_t count;
    do {
        count = ::read(STDIN_FILENO, buffer, capacity);
    } while (count < 0 && errno == EINTR);
    return static_cast<long>(count);
}

bool standardInputHungUp() {
    // A hung-up terminal refuses its settings with EIO; anything that is
    // not a terminal refuses them with ENOTTY.
    termios settings {};
    return tcgetattr(STDIN_FILENO, &settings) != 0 && errno == EIO;
}

}  // namespace relax19::platform
