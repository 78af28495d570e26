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
#if defined(__GLIBC__)
    fedisableexcept(FE_ALL_EXCEPT);
#endif
}

}  // namespace relax19::platform
