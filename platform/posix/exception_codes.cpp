#include "platform/posix/signals.h"
#include "platform/processor_exceptions.h"

#include <cstddef>

namespace relax19::platform {
namespace {

// A general-protection fault arrives as SIGSEGV from the kernel with no
// address; the instruction tells a privileged one from a bad address.
bool isPrivilegedInstruction(const unsigned char* code) {
    if (!code) return false;
    std::size_t at = 0;
    while (at < 4 && (code[at] == 0x66 || code[at] == 0xF2 || code[at] == 0xF3 || (code[at] & 0xF0) == 0x40)) ++at;
    const unsigned char op = code[at];
    if (op == 0xF4 || op == 0xFA || op == 0xFB || op == 0xCF) return true;  // hlt, cli, sti, iret
    if ((op >= 0xE4 && op <= 0xE7) || (op >= 0xEC && op <= 0xEF) || op == 0x6C || op == 0x6D || op == 0x6E ||
        op == 0x6F)
        return true;  // in, out, ins, outs
    if (op != 0x0F) return false;
    const unsigned char second = code[at + 1];
    // clts, invd, wbinvd, wrmsr, rdmsr, rdpmc, mov to/from control and debug registers, lgdt/lidt/lmsw group
    return second == 0x06 || second == 0x08 || second == 0x09 || second == 0x30 || second == 0x32 ||
           second == 0x33 || (second >= 0x20 && second <= 0x23) || second == 0x00 || second == 0x01;
}

}  // namespace

std::uint32_t exceptionCodeOfSignal(int signalNumber, int signalCode, bool inStackGuard,
                                    const unsigned char* instruction) {
    switch (signalNumber) {
        case SIGSEGV:
            // Sent by a process (kill, raise): an access violation, never an overflow.
            if (signalCode <= 0) return accessViolationCode;
            if (signalCode == SI_KERNEL)
                return isPrivilegedInstruction(instruction) ? privilegedInstructionCode : accessViolationCode;
            return inStackGuard ? stackOverflowCode : accessViolationCode;
        case SIGBUS: return signalCode == BUS_ADRALN ? datatypeMisalignmentCode : inPageErrorCode;
        case SIGTRAP: return signalCode == TRAP_TRACE ? singleStepCode : breakpointCode;
        case SIGFPE:
            if (signalCode == FPE_INTDIV) return integerDivideByZeroCode;
            if (signalCode == FPE_INTOVF) return integerOverflowCode;
            break;
        case SIGILL:
            if (signalCode == ILL_PRVOPC) return privilegedInstructionCode;
#if defined(__s390x__)
            // The breakpoint of s390x is the illegal instruction 0x0001,
            // which the kernel reports as a breakpoint to a debugger only.
            if (instruction && instruction[0] == 0x00 && instruction[1] == 0x01) return breakpointCode;
#endif
            return illegalInstructionCode;
        // The exception raised in place of a severe diagnostic, and an
        // abort: nothing can continue after either.
        case SIGABRT: return noncontinuableExceptionCode;
        default: break;
    }
    return static_cast<std::uint32_t>(signalNumber);
}

}  // namespace relax19::platform
