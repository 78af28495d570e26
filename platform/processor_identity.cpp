#include "platform/processor_identity.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace relax19::platform {
namespace {

#if defined(__x86_64__) || defined(__i386__)
void copyRegisters(char* to, const unsigned (&registers)[4], int count) {
    std::memcpy(to, registers, static_cast<std::size_t>(count) * 4);
}

// The brand string's leading blanks (Intel pads it on the left) go.
void trimLeadingBlanks(char* text) {
    std::size_t start = 0;
    while (text[start] == ' ') ++start;
    if (start) std::memmove(text, text + start, std::strlen(text + start) + 1);
}

void readCpuid(ProcessorIdentity& identity) {
    unsigned r[4] = {0, 0, 0, 0};  // eax, ebx, ecx, edx
    const unsigned maxLeaf = __get_cpuid_max(0, nullptr);
    __cpuid(0, r[0], r[1], r[2], r[3]);
    // The vendor's twelve bytes come in ebx, edx, ecx.
    const unsigned vendor[4] = {r[1], r[3], r[2], 0};
    copyRegisters(identity.vendor, vendor, 4);
    if (maxLeaf >= 1) {
        __cpuid(1, r[0], r[1], r[2], r[3]);
        const int baseFamily = static_cast<int>((r[0] >> 8) & 0xF);
        const int baseModel = static_cast<int>((r[0] >> 4) & 0xF);
        identity.stepping = static_cast<int>(r[0] & 0xF);
        // The extended fields count only for the families that use them.
        identity.family = baseFamily == 0xF ? baseFamily + static_cast<int>((r[0] >> 20) & 0xFF) : baseFamily;
        identity.model = baseFamily == 0x6 || baseFamily == 0xF
                             ? baseModel + (static_cast<int>((r[0] >> 16) & 0xF) << 4)
                             : baseModel;
    }
    // Its type is the compiler's own (int for Clang 14, unsigned for GCC).
    if (static_cast<unsigned>(__get_cpuid_max(0x80000000u, nullptr)) >= 0x80000004u) {
        for (unsigned part = 0; part < 3; ++part) {
            __cpuid(0x80000002u + part, r[0], r[1], r[2], r[3]);
            copyRegisters(identity.brand + 16 * part, r, 4);
        }
        identity.brand[48] = '\0';
        trimLeadingBlanks(identity.brand);
    }
}
#endif

}  // namespace

void readProcessorIdentity(ProcessorIdentity& identity) {
    identity.vendor[0] = '\0';
    identity.brand[0] = '\0';
    identity.family = -1;
    identity.model = -1;
    identity.stepping = -1;
#if defined(__x86_64__) || defined(__i386__)
    readCpuid(identity);
#else
    readProcessorIdentityOfSystem(identity);
#endif
}

}  // namespace relax19::platform
