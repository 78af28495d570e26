#include "platform/output_handle.h"

#include "platform/bounded_text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <poll.h>
#include <sys/file.h>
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

// Waits until the descriptor takes more: one that the process was handed
// in non-blocking mode refuses a write it cannot take at once instead of
// waiting. Returns 0, or the error of the wait.
int waitUntilWritable(int fd) {
    pollfd entry {fd, POLLOUT, 0};
    while (::poll(&entry, 1, -1) < 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// The write position after moving it by nothing from `origin`.
int positionFrom(OutputHandle handle, int origin, std::int64_t& position) {
    const off_t at = ::lseek(descriptor(handle), 0, origin);
    if (at < 0) return errno;
    position = at;
    return 0;
}

bool appending(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_APPEND) != 0;
}

bool sameOpenFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT);
}

// The standard descriptor that a name of the process's own descriptors
// stands for: /dev/stdout, /dev/fd/1, /proc/self/fd/1 and the like; -1 for
// any other name.
int ownDescriptorNamed(const char* name) {
    static const struct {
        const char* name;
        int fd;
    } streams[] = {{"/dev/stdin", 0}, {"/dev/stdout", 1}, {"/dev/stderr", 2}};
    for (const auto& stream : streams)
        if (std::strcmp(name, stream.name) == 0) return stream.fd;
    for (const char* folder : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"}) {
        const std::size_t length = std::strlen(folder);
        if (std::strncmp(name, folder, length) == 0 && name[length] >= '0' && name[length] <= '2' &&
            name[length + 1] == '\0')
            return name[length] - '0';
    }
    return -1;
}

// Where a name leads, to tell two names of one file: the file itself,
// through every link; for a file not there yet (a link that leads nowhere
// followed too), the folder it would be made in and its last name.
struct Destination {
    dev_t device;
    ino_t node;
    bool exists;
    char last[NAME_MAX + 1];
};

bool destinationOf(const char* name, Destination& where) {
    char path[PATH_MAX];
    if (std::strlen(name) >= sizeof path) return false;
    copyBounded(path, sizeof path, name);
    struct stat status {};
    for (int link = 0;; ++link) {
        if (::stat(path, &status) == 0) {
            where = {status.st_dev, status.st_ino, true, ""};
            return true;
        }
        if (errno != ENOENT || link == 40) return false;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path, target, sizeof target - 1);
        if (length <= 0) break;
        target[length] = '\0';
        // A relative link leads on from its own folder.
        const char* slash = std::strrchr(path, '/');
        const std::size_t folder = target[0] == '/' || !slash ? 0 : static_cast<std::size_t>(slash - path + 1);
        if (folder + static_cast<std::size_t>(length) >= sizeof path) return false;
        std::memcpy(path + folder, target, static_cast<std::size_t>(length) + 1);
    }
    char* slash = std::strrchr(path, '/');
    const char* last = slash ? slash + 1 : path;
    if (!last[0] || std::strlen(last) >= sizeof where.last) return false;
    copyBounded(where.last, sizeof where.last, last);
    if (slash == path)
        path[1] = '\0';
    else if (slash)
        *slash = '\0';
    else
        copyBounded(path, sizeof path, ".");
    if (::stat(path, &status) != 0) return false;
    where.device = status.st_dev;
    where.node = status.st_ino;
    where.exists = false;
    return true;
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
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (const int error = waitUntilWritable(descriptor(handle))) return error;
                continue;
            }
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
    return ::fstat(descriptor(handle), &status) == 0 && S_ISREG(status.st_mode) && !appending(descriptor(handle));
}

bool isTerminal(OutputHandle handle) { return ::isatty(descriptor(handle)) == 1; }

int moveToEnd(OutputHandle handle, std::int64_t& position) { return positionFrom(handle, SEEK_END, position); }

int writePosition(OutputHandle handle, std::int64_t& position) { return positionFrom(handle, SEEK_CUR, position); }

int cutAt(OutputHandle handle, std::int64_t position) {
    while (::ftruncate(descriptor(handle), static_cast<off_t>(position)) != 0) {
        if (errno != EINTR) return errno;
    }
    return ::lseek(descriptor(handle), static_cast<off_t>(position), SEEK_SET) < 0 ? errno : 0;
}

// For writing only: a FIFO's reader is then whoever reads it, never the
// program itself, and a reader that goes is a refused write. The open
// waits for a reader, as a shell's redirection does; a console event ends
// that wait.
int openReportFile(const char* name, OutputHandle& handle) { return openRetrying(name, O_WRONLY | O_CREAT, handle); }

int openReportFileForAppend(const char* name, OutputHandle& handle) {
    return openRetrying(name, O_WRONLY | O_CREAT | O_APPEND, handle);
}

int openConsoleOutput(OutputHandle& handle) { return openRetrying("/dev/tty", O_WRONLY | O_NOCTTY, handle); }

int openForAppend(const char* name, OutputHandle& handle) {
    // Without waiting: a FIFO with no reader would hold the open for good,
    // and with it the diagnostic that ends the process. It cannot be
    // opened; one with a reader is written as any file, waiting for it.
    if (const int error = openRetrying(name, O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK, handle))
        return error;
    const int flags = ::fcntl(descriptor(handle), F_GETFL);
    if (flags >= 0) ::fcntl(descriptor(handle), F_SETFL, flags & ~O_NONBLOCK);
    return 0;
}

// Read as well where it may be, so that the last byte can be looked at:
// opened again through the descriptor, the same file whatever its name
// leads to meanwhile.
int openSharedFile(const char* name, OutputHandle& handle) {
    if (const int error = openForAppend(name, handle)) return error;
    struct stat status {};
    if (::fstat(descriptor(handle), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
    char path[64] = "/proc/self/fd/";
    const std::size_t at = std::strlen(path);
    int number = descriptor(handle);
    int digits = 1;
    for (int rest = number; rest >= 10; rest /= 10) ++digits;
    for (int place = digits - 1; place >= 0; --place, number /= 10) path[at + place] = static_cast<char>('0' + number % 10);
    path[at + digits] = '\0';
    OutputHandle readable = noHandle;
    if (openRetrying(path, O_RDWR | O_APPEND, readable) == 0) {
        ::close(descriptor(handle));
        handle = readable;
    }
    return 0;
}

void closeHandle(OutputHandle handle) { ::close(descriptor(handle)); }

int writeWhole(OutputHandle handle, const char* line, std::size_t count, int& cutError) {
    cutError = 0;
    const int fd = descriptor(handle);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return writeAll(handle, line + 1, count - 1);
    std::int64_t length = -1;
    if (positionFrom(handle, SEEK_END, length) != 0) length = -1;
    // The leading LF only after a last line that has none (a fragment
    // that something else left): a file that cannot be read is taken to
    // end with one.
    std::size_t skip = 1;
    char last = '\n';
    if (length > 0 && ::pread(fd, &last, 1, static_cast<off_t>(length - 1)) == 1 && last != '\n') skip = 0;
    const int error = writeAll(handle, line + skip, count - skip);
    if (error != 0 && length >= 0) cutError = cutAt(handle, length);
    return error;
}

int reopenStandardErrorForAppend(const char* name) {
    OutputHandle handle = noHandle;
    if (const int error = openForAppend(name, handle)) return error;
    if (descriptor(handle) != STDERR_FILENO) {
        ::dup2(descriptor(handle), STDERR_FILENO);
        ::close(descriptor(handle));
    }
    return 0;
}

int joinStandardErrorToOutput() { return ::dup2(STDOUT_FILENO, STDERR_FILENO) < 0 ? errno : 0; }

const char* nullDeviceName() { return "/dev/null"; }

bool namesStandardStream(const char* name, StandardStream& stream) {
    const int own = ownDescriptorNamed(name);
    if (own >= 0) {
        // Only while that descriptor is open: a closed one has nothing to share.
        if (::fcntl(own, F_GETFD) == -1) return false;
        stream = own == 0 ? StandardStream::input : own == 1 ? StandardStream::output : StandardStream::error;
        return true;
    }
    // Another name of the very file standard output or error writes to,
    // at a position of its own.
    struct stat named {};
    if (::stat(name, &named) != 0 || !S_ISREG(named.st_mode)) return false;
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat open {};
        if (::fstat(fd, &open) == 0 && sameOpenFile(named, open)) {
            stream = fd == STDOUT_FILENO ? StandardStream::output : StandardStream::error;
            return true;
        }
    }
    return false;
}

bool namesSameFile(const char* first, const char* second) {
    Destination one {};
    Destination other {};
    if (!destinationOf(first, one) || !destinationOf(second, other)) return false;
    return one.device == other.device && one.node == other.node && one.exists == other.exists &&
           (one.exists || std::strcmp(one.last, other.last) == 0);
}

bool sameDiskFile(OutputHandle handle, OutputHandle other) {
    struct stat one {};
    struct stat two {};
    return ::fstat(descriptor(handle), &one) == 0 && ::fstat(descriptor(other), &two) == 0 && S_ISREG(one.st_mode) &&
           sameOpenFile(one, two);
}

bool isDiskFileNamed(OutputHandle handle, const char* name) {
    struct stat open {};
    struct stat named {};
    return ::fstat(descriptor(handle), &open) == 0 && ::stat(name, &named) == 0 && S_ISREG(open.st_mode) &&
           sameOpenFile(open, named);
}

bool namesDevice(const char* name) {
    struct stat named {};
    return ::stat(name, &named) == 0 && (S_ISCHR(named.st_mode) || S_ISBLK(named.st_mode));
}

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
    copyBounded(text, capacity, description);
    return true;
}

}  // namespace relax19::platform
