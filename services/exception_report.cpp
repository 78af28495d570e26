#include "services/exception_report.h"

#include "platform/signals.h"
#include "platform/stack_walk.h"
#include "services/diagnostics.h"
#include "services/env_flag.h"
#include "services/finish.h"

#include <atomic>
#include <pthread.h>

namespace relax19::services {
namespace {

std::atomic<sigjmp_buf*> abandonPoint {nullptr};
std::atomic<std::uintptr_t> raisedFrom {0};
pthread_t runThread;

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

DiagnosticCode classifyFault(int signalNumber, int signalCode, bool inStackGuard, const unsigned char* instruction) {
    switch (signalNumber) {
        case SIGSEGV:
            // Sent by a process (kill, raise): an access violation, never an overflow.
            if (signalCode <= 0) return accessViolation;
            if (signalCode == SI_KERNEL) return isPrivilegedInstruction(instruction) ? privilegedInstruction : accessViolation;
            return inStackGuard ? stackOverflow : accessViolation;
        case SIGBUS: return signalCode == BUS_ADRALN ? datatypeMisalignment : inPageError;
        case SIGTRAP: return signalCode == TRAP_TRACE ? singleStep : breakpointException;
        case SIGFPE:
            if (signalCode == FPE_INTDIV) return integerDivideByZero;
            if (signalCode == FPE_INTOVF) return integerOverflow;
            break;
        case SIGILL: return signalCode == ILL_PRVOPC ? privilegedInstruction : illegalInstruction;
        // The exception raised in place of a severe diagnostic, and an
        // abort: nothing can continue after either.
        case SIGABRT: return noncontinuableException;
        default: break;
    }
    return otherException;
}

void installExceptionReports() {
    runThread = pthread_self();
    platform::installFaultHandlers(reportException);
}

void armAbandonPoint(sigjmp_buf* point) { abandonPoint.store(point); }

void reportException(int signalNumber, siginfo_t* information, void* machineContext) {
    if (isEnvFlagSet("TES_IGNORE_EXCEPTIONS")) {
        platform::passToDefaultAction(signalNumber);
        return;
    }
    const int signalCode = information ? information->si_code : 0;
    const auto address = information ? reinterpret_cast<std::uintptr_t>(information->si_addr) : 0;
    const bool fromKernel = signalCode > 0;
    const std::uintptr_t pc = machineContext ? platform::contextProgramCounter(machineContext) : 0;
    // Only code of a loaded module is read: a jump to a wild address must
    // not fault again inside the report.
    const auto* instruction =
        (fromKernel && platform::isInLoadedModule(pc)) ? reinterpret_cast<const unsigned char*>(pc) : nullptr;
    const DiagnosticCode code =
        classifyFault(signalNumber, signalCode, fromKernel && platform::isInStackGuard(address), instruction);
    // The exception raised in place of a diagnostic arose where that
    // diagnostic was issued, not in the routines that raised it.
    const std::uintptr_t startPc = signalNumber == SIGABRT ? raisedFrom.exchange(0) : 0;

    const bool debugged = isEnvFlagSet("TES__IS_DEBUGGER_PRESENT");
    if (debugged && code == breakpointException) {
        sigjmp_buf* point = abandonPoint.load();
        if (point && pthread_equal(pthread_self(), runThread)) siglongjmp(*point, 1);
        abortRun(0);
    }
    if (debugged) setInsideDebuggedException(true);
    const FormatArgument arguments[] = {numberArgument(signalNumber), numberArgument(signalNumber)};
    issueExceptionDiagnostic(code, arguments, code == otherException ? 2 : 0, machineContext, startPc);
    // Only under TES__IS_DEBUGGER_PRESENT does the report come back: the
    // exception goes on to the platform, as to a debugger.
    setInsideDebuggedException(false);
    platform::passToDefaultAction(signalNumber);
}

void raiseNoncontinuableException(std::uintptr_t issuedFrom) {
    raisedFrom.store(issuedFrom);
    raise(SIGABRT);
    // Comes back only when the report did not end the process: there is
    // nothing to continue to.
    endProcess(static_cast<int>(noncontinuableException));
}

}  // namespace relax19::services
