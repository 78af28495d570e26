#include "platform/console_input.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace relax19::platform {
namespace {

// Waits until standard input has something to read (or has ended, or
// failed: the read that follows says which).
bool waitForInput() {
    pollfd entry {STDIN_FILENO, POLLIN, 0};
    while (::poll(&entry, 1, -1) < 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// A read from a terminal refused with EIO: the terminal has hung up, or
// this process reads it from the background where it may not (SIGTTIN
// ignored, or an orphaned process group). The hang-up is told by the
// refusal itself: a terminal that has begun to hang up refuses reads
// before it refuses anything else, so no other question can decide it.
// Only a terminal whose foreground is another process group refused a
// reader in the background.
bool readRefusedInBackground() {
    const pid_t foreground = tcgetpgrp(STDIN_FILENO);
    return foreground > 0 && foreground != getpgrp();
}

}  // namespace

long readStandardInput(char* buffer, std::size_t capacity) {
    for (;;) {
        const ssize_t count = ::read(STDIN_FILENO, buffer, capacity);
        if (count > 0) return static_cast<long>(count);
        if (count == 0) {
            termios settings {};
            if (tcgetattr(STDIN_FILENO, &settings) != 0) {
                // A terminal that has hung up hands over nothing from then
                // on, and refuses its settings: no sign of a race here,
                // as its file answers as a hung-up one by now.
                if (errno == EIO) return standardInputHungUp;
                return 0;
            }
            // A terminal in its line mode gives nothing for its end of
            // input (control-D). In any other mode (stty -icanon min 0) it
            // gives nothing when nothing has been typed yet: the pause
            // waits for a line in every mode.
            if (settings.c_lflag & ICANON) return 0;
            if (!waitForInput()) return -1;
            continue;
        }
        if (errno == EINTR) continue;
        if (errno == EIO) {
            termios settings {};
            const bool terminal = tcgetattr(STDIN_FILENO, &settings) == 0 || errno == EIO;
            if (!terminal || readRefusedInBackground()) return -1;
            return standardInputHungUp;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        // An input handed over in non-blocking mode (or left so by a
        // command run at the pause) has nothing yet: that is no end.
        if (!waitForInput()) return -1;
    }
}

int nextStandardInputByte(bool wait, bool& taken) {
    taken = false;
    struct stat status {};
    if (fstat(STDIN_FILENO, &status) != 0) return noNextByte;
    unsigned char byte = 0;
    if (S_ISREG(status.st_mode)) {
        const off_t at = lseek(STDIN_FILENO, 0, SEEK_CUR);
        if (at < 0) return nextByteUnknown;
        for (;;) {
            const ssize_t count = pread(STDIN_FILENO, &byte, 1, at);
            if (count == 1) return byte;
            if (count == 0) return noNextByte;
            if (errno != EINTR) return nextByteUnknown;
        }
    }
    if (S_ISSOCK(status.st_mode)) {
        for (;;) {
            const ssize_t count = recv(STDIN_FILENO, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
            if (count == 1) return byte;
            if (count == 0) return noNextByte;
            if (errno == EINTR) continue;
            if ((errno != EAGAIN && errno != EWOULDBLOCK) || !wait) return nextByteUnknown;
            if (!waitForInput()) return noNextByte;
        }
    }
#if defined(__linux__)
    if (S_ISFIFO(status.st_mode)) {
        // A pipe's bytes are copied into one of the program's own, not
        // taken: what is read there is what the next read will give.
        static int copy[2] = {-1, -1};
        if (copy[0] < 0 && pipe2(copy, O_CLOEXEC | O_NONBLOCK) != 0) {
            copy[0] = copy[1] = -1;
            return nextByteUnknown;
        }
        for (;;) {
            const ssize_t count = tee(STDIN_FILENO, copy[1], 1, SPLICE_F_NONBLOCK);
            if (count == 1) {
                while (::read(copy[0], &byte, 1) < 0 && errno == EINTR) {
                }
                return byte;
            }
            if (count == 0) return noNextByte;
            if (errno == EINTR) continue;
            if ((errno != EAGAIN && errno != EWOULDBLOCK) || !wait) return nextByteUnknown;
            if (!waitForInput()) return noNextByte;
        }
    }
#endif
    termios settings {};
    if (S_ISCHR(status.st_mode) && tcgetattr(STDIN_FILENO, &settings) == 0) {
        // Only what has been typed already: a CR alone is the Enter key
        // of a terminal that hands over what it has at once, and an LF
        // typed after it is a line of its own.
        int waiting = 0;
        if (ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0) return nextByteUnknown;
        if (waiting <= 0) return nothingTypedYet;
        for (;;) {
            const ssize_t count = ::read(STDIN_FILENO, &byte, 1);
            if (count == 1) {
                taken = true;
                return byte;
            }
            if (count < 0 && errno == EINTR) continue;
            return nextByteUnknown;
        }
    }
    return nextByteUnknown;
}

}  // namespace relax19::platform
