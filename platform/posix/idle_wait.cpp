/*
 * Blocks the calling thread for a given time, despite signal handlers.
 */
#include "platform/idle_wait.h"

#include <cerrno>
#include <ctime>

namespace relax19::platform {

void idleFor(unsigned milliseconds) {
    timespec left {static_cast<time_t>(milliseconds / 1000u), static_cast<long>(milliseconds % 1000u) * 1000000L};
    // An interrupted sleep leaves the remainder in `left`.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace relax19::platform
