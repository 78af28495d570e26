#include "platform/memory_pages.h"

#include <windows.h>

namespace relax19::platform {

// Large pages on Windows need a privilege that a console program does not
// hold and memory reserved for them from the start, not static storage.
void adviseHugePages(void*, std::size_t) {}

// None is ever asked for (above).
long long hugePageBytes(const void*, std::size_t) { return 0; }

void touchPages(void* start, std::size_t bytes) {
    SYSTEM_INFO system {};
    GetSystemInfo(&system);
    const std::size_t page = system.dwPageSize ? system.dwPageSize : 4096;
    auto* bytesAt = static_cast<volatile unsigned char*>(start);
    for (std::size_t offset = 0; offset < bytes; offset += page) bytesAt[offset] = bytesAt[offset];
}

}  // namespace relax19::platform
