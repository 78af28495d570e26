#include "platform/fp_control.h"

#include <cfenv>

namespace relax19::platform {

void setDoublePrecision() {
#if defined(__i386__)
    // x87 arithmetic: round every result to a 53-bit significand.
    unsigned short control;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    control = static_cast<unsigned short>((control & ~0x0300u) | 0x0200u);
    __asm__ volatile("fldcw %0" : : "m"(control));
#endif
}

void maskFloatingPointTraps() {
    // RISC-V has no floating-point traps (its C library's call only
    // fails): every exception already gives its default result.
#if defined(__GLIBC__) && !defined(__riscv)
    fedisableexcept(FE_ALL_EXCEPT);
#endif
}

}  // namespace relax19::platform
