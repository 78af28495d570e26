#include "platform/memory_pages.h"

#include <cstdint>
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
