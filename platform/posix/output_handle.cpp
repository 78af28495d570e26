#include "platform/output_handle.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace relax19::platform {
namespace {

int descriptor(OutputHandle handle) { return static_cast<int>(handle); }

int openRetrying(const char* name, int flags, OutputHandle& handle) {
    int fd;
    do {
        fd = ::open(name, flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    handle = fd;
    return fd < 0 ? errno : 0;
}

}  // namespace

OutputHandle standardHandle(StandardStream stream) {
    switch (stream) {
        case StandardStream::input: return STDIN_FILENO;
        case StandardStream::output: return STDOUT_FILENO;
        case StandardStream::error: return STDERR_FILENO;
    }
    return noHandle;
}

int writeAll(OutputHandle handle, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(descriptor(handle), bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return EIO;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return 0;
}

bool isDiskFile(OutputHandle handle) {
    struct stat status {};
    return ::fstat(descriptor(handle), &status) == 0 && S_ISREG(status.st_mode);
}

int writePosition(OutputHandle handle, std::int64_t& position) {
    const off_t at = ::lseek(descriptor(handle), 0, SEEK_CUR);
    if (at < 0) return errno;
    position = at;
    return 0;
}

int cutAt(OutputHandle handle, std::int64_t position) {
    while (::ftruncate(descriptor(handle), static_cast<off_t>(position)) != 0) {
        if (errno != EINTR) return errno;
    }
    return ::lseek(descriptor(handle), static_cast<off_t>(position), SEEK_SET) < 0 ? errno : 0;
}

int openReportFile(const char* name, OutputHandle& handle) { return openRetrying(name, O_RDWR | O_CREAT, handle); }

int openConsoleOutput(OutputHandle& handle) { return openRetrying("/dev/tty", O_WRONLY | O_NOCTTY, handle); }

int openForAppend(const char* name, OutputHandle& handle) {
    return openRetrying(name, O_WRONLY | O_CREAT | O_APPEND, handle);
}

void closeHandle(OutputHandle handle) { ::close(descriptor(handle)); }

int reopenStandardErrorForAppend(const char* name) {
    OutputHandle handle = noHandle;
    if (const int error = openForAppend(name, handle)) return error;
    if (descriptor(handle) != STDERR_FILENO) {
        ::dup2(descriptor(handle), STDERR_FILENO);
        ::close(descriptor(handle));
    }
    return 0;
}

const char* nullDeviceName() { return "/dev/null"; }

bool fullPathName(const char* name, char* path, std::size_t capacity) {
    char resolved[PATH_MAX];
    if (!::realpath(name, resolved)) return false;
    const std::size_t length = std::strlen(resolved);
    if (length >= capacity) return false;
    std::memcpy(path, resolved, length + 1);
    return true;
}

OpenFailure openFailureKind(int error) {
    if (error == ENOENT || error == ENOTDIR) return OpenFailure::notFound;
    if (error == EACCES || error == EPERM || error == EROFS) return OpenFailure::permissionDenied;
    return OpenFailure::other;
}

bool systemErrorText(int error, char* text, std::size_t capacity) {
    // The C library's own table: no allocation, no locale, so a fault
    // handler may ask too.
    const char* description = strerrordesc_np(error);
    if (!description || capacity == 0) return false;
    std::size_t length = std::strlen(description);
    if (length >= capacity) length = capacity - 1;
    std::memcpy(text, description, length);
    text[length] = '\0';
    return true;
}

}  // namespace relax19::platform
