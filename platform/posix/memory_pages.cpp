#include "platform/memory_pages.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace relax19::platform {

void adviseHugePages(void* start, std::size_t bytes) {
    constexpr std::uintptr_t hugePage = 2 * 1024 * 1024;
    const auto begin = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t first = (begin + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(hugePage - 1);
    if (last <= first) return;
#if defined(MADV_HUGEPAGE)
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

void touchPages(void* start, std::size_t bytes) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    auto* bytesAt = static_cast<volatile unsigned char*>(start);
    for (std::size_t offset = 0; offset < bytes; offset += page) bytesAt[offset] = bytesAt[offset];
}

}  // namespace relax19::platform

namespace relax19::platform {
namespace {

// One line of /proc/self/smaps at a time, through a buffer reserved
// statically: the file is long and no line is.
struct LineReader {
    int fd;
    char buffer[4096];
    std::size_t start;
    std::size_t end;
};
LineReader smaps;

// The next line without its line end, or null at the end of the file.
const char* nextLine(LineReader& reader) {
    for (;;) {
        char* const begin = reader.buffer + reader.start;
        char* const newline = static_cast<char*>(std::memchr(begin, '\n', reader.end - reader.start));
        if (newline) {
            *newline = '\0';
            reader.start = static_cast<std::size_t>(newline - reader.buffer) + 1;
            return begin;
        }
        std::memmove(reader.buffer, begin, reader.end - reader.start);
        reader.end -= reader.start;
        reader.start = 0;
        if (reader.end == sizeof reader.buffer - 1) reader.end = 0;  // a line longer than any of the file's
        ssize_t got;
        do {
            got = ::read(reader.fd, reader.buffer + reader.end, sizeof reader.buffer - 1 - reader.end);
        } while (got < 0 && errno == EINTR);
        if (got <= 0) return nullptr;
        reader.end += static_cast<std::size_t>(got);
    }
}

}  // namespace

// The huge pages of every mapping that overlaps the range, as the kernel
// counts them (AnonHugePages, in kB).
long long hugePageBytes(const void* start, std::size_t bytes) {
    smaps.fd = ::open("/proc/self/smaps", O_RDONLY | O_CLOEXEC);
    if (smaps.fd < 0) return -1;
    smaps.start = smaps.end = 0;
    const auto first = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t last = first + bytes;
    bool overlaps = false;
    bool counted = false;
    long long total = 0;
    while (const char* line = nextLine(smaps)) {
        unsigned long long low = 0, high = 0;
        if (std::sscanf(line, "%llx-%llx ", &low, &high) == 2) {
            overlaps = low < last && high > first;
        } else if (overlaps && std::strncmp(line, "AnonHugePages:", 14) == 0) {
            total += std::strtoll(line + 14, nullptr, 10) * 1024;
            counted = true;
        }
    }
    ::close(smaps.fd);
    return counted ? total : -1;
}

}  // namespace relax19::platform
