#include "platform/file_lock.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// How a lock held for this process is told from one held against it.
// flock's lock belongs to an open file description, which a child shares
// with its parent through every descriptor it inherits; a description of
// its own, opened anew, is kept out by it like any other's. So the lock is
// this process's when either
// - a descriptor it holds on the same file (not the one it writes
//   through) is a description that holds the exclusive lock: the kernel
//   lists the locks a description holds in /proc/self/fdinfo/N;
// - the holder named in /proc/locks (the process that took the lock) is
//   this process's parent, or the parent's parent and so on: one that
//   started it and holds the lock while it runs.
// Trying the lock through the inherited descriptor instead would be no
// test: where nobody holds it, that takes it, and it would stay taken for
// the parent, which never asked for it.
// Only reads, into storage of its own: signal-safe.

namespace relax19::platform {
namespace {

int descriptor(OutputHandle handle) { return static_cast<int>(handle); }

// Reads a small file of /proc whole; false where it cannot.
bool readSmallFile(const char* path, char* text, std::size_t capacity, std::size_t& length) {
    int fd;
    do {
        fd = ::open(path, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    length = 0;
    while (length + 1 < capacity) {
        const ssize_t got = ::read(fd, text + length, capacity - 1 - length);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        length += static_cast<std::size_t>(got);
    }
    text[length] = '\0';
    ::close(fd);
    return true;
}

// Appends the decimal digits of a number to a path.
void appendNumber(char (&path)[64], long number) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0);
    std::size_t at = std::strlen(path);
    while (count > 0 && at + 1 < sizeof path) path[at++] = digits[--count];
    path[at] = '\0';
}

const char* skipBlanks(const char* at) {
    while (*at == ' ' || *at == '\t') ++at;
    return at;
}

const char* skipWord(const char* at) {
    while (*at && *at != ' ' && *at != '\t' && *at != '\n') ++at;
    return at;
}

bool wordIs(const char* at, const char* word) {
    const std::size_t length = std::strlen(word);
    return std::strncmp(at, word, length) == 0 && (at[length] == ' ' || at[length] == '\t');
}

long readNumber(const char*& at, int base) {
    long value = 0;
    for (;; ++at) {
        int digit;
        if (*at >= '0' && *at <= '9') digit = *at - '0';
        else if (base == 16 && *at >= 'a' && *at <= 'f') digit = *at - 'a' + 10;
        else break;
        value = value * base + digit;
    }
    return value;
}

// One lock of the kernel's list ("1: FLOCK  ADVISORY  WRITE 9455
// fe:00:10952917 0 EOF"), after the "lock:" of fdinfo: whether it is an
// exclusive flock lock that is held (not waited for), with its holder and
// file.
struct HeldLock {
    long holder;
    unsigned major;
    unsigned minor;
    unsigned long long node;
};

bool parseHeldFlock(const char* line, HeldLock& lock) {
    const char* at = skipWord(skipBlanks(line));  // "1:"
    at = skipBlanks(at);
    if (!wordIs(at, "FLOCK")) return false;  // a waiter's "->" too
    at = skipBlanks(skipWord(at));
    at = skipBlanks(skipWord(at));  // ADVISORY
    if (!wordIs(at, "WRITE")) return false;
    at = skipBlanks(skipWord(at));
    lock.holder = readNumber(at, 10);
    if (*at != ' ') return false;
    at = skipBlanks(at);
    lock.major = static_cast<unsigned>(readNumber(at, 16));
    if (*at++ != ':') return false;
    lock.minor = static_cast<unsigned>(readNumber(at, 16));
    if (*at++ != ':') return false;
    lock.node = static_cast<unsigned long long>(readNumber(at, 10));
    return true;
}

bool sameFile(const HeldLock& lock, const struct stat& file) {
    return lock.major == major(file.st_dev) && lock.minor == minor(file.st_dev) &&
           lock.node == static_cast<unsigned long long>(file.st_ino);
}

char procText[8192];

// Whether the description behind `fd` holds the exclusive lock.
bool descriptionHoldsLock(int fd, const struct stat& file) {
    char path[64] = "/proc/self/fdinfo/";
    appendNumber(path, fd);
    std::size_t length = 0;
    if (!readSmallFile(path, procText, sizeof procText, length)) return false;
    for (const char* line = procText;;) {
        HeldLock lock {};
        if (std::strncmp(line, "lock:", 5) == 0 && parseHeldFlock(line + 5, lock) && sameFile(lock, file))
            return true;
        const char* end = std::strchr(line, '\n');
        if (!end) return false;
        line = end + 1;
    }
}

bool inheritedDescriptionHoldsLock(int own, const struct stat& file) {
    rlimit limit {};
    long last = 1024;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        last = static_cast<long>(limit.rlim_cur);
    if (last > 65536) last = 65536;
    for (int fd = 0; fd < last; ++fd) {
        struct stat other {};
        if (fd == own || ::fstat(fd, &other) != 0) continue;
        if (other.st_dev == file.st_dev && other.st_ino == file.st_ino && descriptionHoldsLock(fd, file)) return true;
    }
    return false;
}

// The parent of a process, from /proc/N/stat ("N (name) S parent ..."),
// whose name may hold any byte; 0 where it cannot be read.
long parentOf(long process) {
    char path[64] = "/proc/";
    appendNumber(path, process);
    std::strcat(path, "/stat");
    std::size_t length = 0;
    if (!readSmallFile(path, procText, sizeof procText, length)) return 0;
    const char* close = std::strrchr(procText, ')');
    if (!close) return 0;
    const char* at = skipBlanks(skipWord(skipBlanks(close + 1)));
    return readNumber(at, 10);
}

bool isAncestor(long process) {
    long ancestor = static_cast<long>(::getppid());
    for (int depth = 0; depth < 64 && ancestor > 1; ++depth) {
        if (ancestor == process) return true;
        ancestor = parentOf(ancestor);
    }
    return false;
}

// The holders of exclusive flock locks on the file, from /proc/locks,
// read a piece at a time: it lists every lock of the system.
char locksText[16384];

bool ancestorHoldsLock(const struct stat& file) {
    int fd;
    do {
        fd = ::open("/proc/locks", O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    long holders[8];
    int holderCount = 0;
    std::size_t kept = 0;
    for (;;) {
        const ssize_t got = ::read(fd, locksText + kept, sizeof locksText - 1 - kept);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        const std::size_t length = kept + static_cast<std::size_t>(got);
        locksText[length] = '\0';
        char* line = locksText;
        for (char* end; (end = std::strchr(line, '\n')); line = end + 1) {
            *end = '\0';
            HeldLock lock {};
            if (parseHeldFlock(line, lock) && sameFile(lock, file) && holderCount < 8) holders[holderCount++] = lock.holder;
        }
        // An unfinished line is kept for the next piece; one longer than
        // the buffer is no lock line.
        kept = length - static_cast<std::size_t>(line - locksText);
        if (kept == sizeof locksText - 1) kept = 0;
        std::memmove(locksText, line, kept);
    }
    ::close(fd);
    // Read first, then the parents: their files share the buffer.
    for (int index = 0; index < holderCount; ++index)
        if (holders[index] > 0 && isAncestor(holders[index])) return true;
    return false;
}

}  // namespace

FileLock tryLockFile(OutputHandle handle) {
    const int fd = descriptor(handle);
    struct stat file {};
    if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) return FileLock::none;
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return FileLock::taken;
    if (errno != EWOULDBLOCK) return FileLock::none;
    if (inheritedDescriptionHoldsLock(fd, file) || ancestorHoldsLock(file)) return FileLock::heldForUs;
    return FileLock::heldByOthers;
}

void unlockFile(OutputHandle handle) { ::flock(descriptor(handle), LOCK_UN); }

std::uint64_t waitClockMilliseconds() {
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

void sleepMilliseconds(int milliseconds) {
    timespec pause {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

}  // namespace relax19::platform
