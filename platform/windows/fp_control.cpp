#include "platform/fp_control.h"

#include <float.h>

namespace relax19::platform {

void setDoublePrecision() {
#if defined(__i386__)
    // The x87 unit of a 32-bit build: round every result to a 53-bit
    // significand. The 64-bit runtime has no precision control to set: its
    // arithmetic is SSE2's, in double precision already.
    _control87(_PC_53, _MCW_PC);
#endif
}

void maskFloatingPointTraps() {
    // Every mask set, the denormal-operand one included, as the system
    // starts the process.
    _control87(_MCW_EM, _MCW_EM);
#if defined(__i386__)
    // The 32-bit runtime's control word is the x87 unit's; the SSE2 unit,
    // which does this build's arithmetic, has masks of its own.
    unsigned int status;
    __asm__ volatile("stmxcsr %0" : "=m"(status));
    status |= 0x1F80u;
    __asm__ volatile("ldmxcsr %0" : : "m"(status));
#endif
}

}  // namespace relax19::platform
