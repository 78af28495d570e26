#include "platform/processor_caches.h"

#include "platform/processor_identity.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace relax19::platform {
namespace {

#if defined(__x86_64__) || defined(__i386__)
// Walks a leaf of cache descriptions (Intel's leaf 4, AMD's 0x8000001D:
// the same layout), keeping the largest data or unified cache of levels 2
// and 3 and beyond.
void readCacheLeaf(unsigned leaf, ProcessorCaches& caches) {
    for (unsigned index = 0; index < 16; ++index) {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        __cpuid_count(leaf, index, eax, ebx, ecx, edx);
        const unsigned type = eax & 0x1Fu;
        if (type == 0) break;
        if (type == 2) continue;  // instructions only
        const unsigned level = (eax >> 5) & 0x7u;
        const long long bytes = static_cast<long long>((ebx >> 22) + 1) * (((ebx >> 12) & 0x3FFu) + 1) *
                                ((ebx & 0xFFFu) + 1) * (static_cast<long long>(ecx) + 1);
        if (level == 2 && bytes > caches.secondLevel) caches.secondLevel = bytes;
        if (level >= 2 && bytes > caches.lastLevel) caches.lastLevel = bytes;
    }
}
#endif

#if defined(__s390x__)
// EXTRACT CPU ATTRIBUTE (z10 and later; the build's baseline is z196):
// the topology summary for 0, else the attribute (2: the size), level
// less one and type (0: data or unified) in the operand's low bits.
unsigned long long extractCpuAttribute(unsigned long long operand) {
    unsigned long long answer;
    __asm__("ecag %0,%%r0,0(%1)" : "=d"(answer) : "a"(operand));
    return answer;
}
#endif

}  // namespace

ProcessorCaches cachesOfTopology(unsigned long long topology, const unsigned long long (&sizes)[8]) {
    ProcessorCaches caches {0, 0};
    if (topology == ~0ULL) return caches;
    for (int level = 2; level <= 8; ++level) {
        const unsigned scope = static_cast<unsigned>(topology >> (8 * (8 - level) + 2)) & 0x3u;
        const unsigned long long bytes = sizes[level - 1];
        if (scope == 0 || bytes == ~0ULL || bytes > (1ULL << 48)) continue;
        const auto size = static_cast<long long>(bytes);
        if (level == 2) caches.secondLevel = size;
        if (size > caches.lastLevel) caches.lastLevel = size;
    }
    return caches;
}

ProcessorCaches processorCaches() {
    ProcessorCaches caches {0, 0};
#if defined(__x86_64__) || defined(__i386__)
    const unsigned maxLeaf = __get_cpuid_max(0, nullptr);
    // Its type is the compiler's own (int for Clang 14, unsigned for GCC).
    const unsigned maxExtendedLeaf = static_cast<unsigned>(__get_cpuid_max(0x80000000u, nullptr));
    ProcessorIdentity identity;
    readProcessorIdentity(identity);
    // AMD's and Hygon's processors describe their caches in the extended
    // leaf; leaf 4 is Intel's (and others').
    const bool amdLike =
        std::strcmp(identity.vendor, "AuthenticAMD") == 0 || std::strcmp(identity.vendor, "HygonGenuine") == 0;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (amdLike && maxExtendedLeaf >= 0x8000001Du) readCacheLeaf(0x8000001Du, caches);
    if (!amdLike && maxLeaf >= 4) readCacheLeaf(4, caches);
    if (caches.secondLevel == 0 && maxExtendedLeaf >= 0x80000006u) {
        // The older summary: the second level in KB, the third in 512 KB units.
        __cpuid(0x80000006u, eax, ebx, ecx, edx);
        caches.secondLevel = static_cast<long long>(ecx >> 16) * 1024;
        const long long third = static_cast<long long>(edx >> 18) * 512 * 1024;
        caches.lastLevel = third > caches.secondLevel ? third : caches.secondLevel;
    }
#elif defined(__s390x__)
    unsigned long long sizes[8];
    for (unsigned level = 1; level <= 8; ++level) sizes[level - 1] = extractCpuAttribute((2u << 4) | ((level - 1) << 1));
    caches = cachesOfTopology(extractCpuAttribute(0), sizes);
#endif
    return caches;
}

}  // namespace relax19::platform
