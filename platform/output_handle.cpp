/*
 * Wraps the POSIX calls that open, write and cut output files, returning 0 or the errno value.
 * Openers hand the descriptor back through `fd`, and the caller closes it.
 */
#include "platform/output_handle.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace relax19::platform {

int writeAll(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // No progress and no errno: without this return the loop could go on for ever.
        if (written == 0) return EIO;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return 0;
}

// Drops what lies beyond the current position, such as the rest of a longer earlier report.
int cutAtWritePosition(int fd) {
    const off_t position = ::lseek(fd, 0, SEEK_CUR);
    if (position < 0) return errno;
    while (::ftruncate(fd, position) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// A descriptor that cannot be examined counts as not regular.
bool isRegularFile(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

int openReportFile(const char* name, int& fd) {
    do {
        fd = ::open(name, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? errno : 0;
}

int openTerminal(int& fd) {
    // O_NOCTTY keeps the open from giving the process a controlling terminal.
    fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    return fd < 0 ? errno : 0;
}

int openForAppend(const char* name, int& fd) {
    do {
        // With O_APPEND each write goes to the end at that moment, even when other processes have
        // added to the file.
        fd = ::open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? errno : 0;
}

}  // namespace relax19::platform
