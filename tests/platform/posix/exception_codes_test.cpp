/*
 * Checks how POSIX signals translate into the program's exception codes and console events. Both
 * translations are called directly with plain values, so no signal is raised and no handler runs.
 * For faults, a table combines the signal number with the signal code, whether the address lay in
 * the stack's guard area, and the bytes of the faulting instruction.
 */
#include "platform/posix/signals.h"
#include "platform/processor_exceptions.h"

#include <gtest/gtest.h>

namespace {

using namespace relax19::platform;

TEST(SignalsAsExceptions, FaultSignalsToExceptionCodes) {
    // On x86-64 a privileged instruction in user mode arrives as SIGSEGV with SI_KERNEL, just as a
    // non-canonical address does. Only the instruction bytes tell them apart, hence hlt and wrmsr
    // against an ordinary load.
    const unsigned char hlt[] = {0xF4, 0x90};
    const unsigned char wrmsr[] = {0x0F, 0x30};
    const unsigned char load[] = {0x48, 0x8B, 0x00};
    // The same two bytes are a breakpoint on s390x only; the table expects an illegal instruction
    // for them elsewhere.
    const unsigned char s390Breakpoint[] = {0x00, 0x01};
    const unsigned char s390Illegal[] = {0x00, 0x00};
    struct Case {
        int signalNumber;
        int code;
        bool inGuard;
        const unsigned char* instruction;
        std::uint32_t expected;
    };
    // Rows with nullptr also require that the translation doesn't read the instruction in those
    // cases. Signals without a matching code, such as SIGUSR1, are expected to come back as their
    // own number.
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, false, nullptr, accessViolationCode},
        {SIGSEGV, SEGV_ACCERR, false, nullptr, accessViolationCode},
        {SIGSEGV, SEGV_MAPERR, true, nullptr, stackOverflowCode},
        {SIGSEGV, SI_USER, true, nullptr, accessViolationCode},   // sent by kill: never an overflow
        {SIGSEGV, SI_TKILL, false, nullptr, accessViolationCode},
        {SIGSEGV, SI_KERNEL, false, hlt, privilegedInstructionCode},
        {SIGSEGV, SI_KERNEL, false, wrmsr, privilegedInstructionCode},
        {SIGSEGV, SI_KERNEL, false, load, accessViolationCode},   // a non-canonical address
        {SIGBUS, BUS_ADRALN, false, nullptr, datatypeMisalignmentCode},
        {SIGBUS, BUS_ADRERR, false, nullptr, inPageErrorCode},
        {SIGTRAP, TRAP_BRKPT, false, nullptr, breakpointCode},
        {SIGTRAP, SI_KERNEL, false, nullptr, breakpointCode},  // int3 on x86-64
        {SIGTRAP, TRAP_TRACE, false, nullptr, singleStepCode},
        {SIGFPE, FPE_INTDIV, false, nullptr, integerDivideByZeroCode},
        {SIGFPE, FPE_INTOVF, false, nullptr, integerOverflowCode},
        {SIGFPE, FPE_FLTDIV, false, nullptr, static_cast<std::uint32_t>(SIGFPE)},
        {SIGILL, ILL_PRVOPC, false, nullptr, privilegedInstructionCode},
        {SIGILL, ILL_ILLOPN, false, nullptr, illegalInstructionCode},
        {SIGILL, ILL_ILLOPC, false, s390Illegal, illegalInstructionCode},
#if defined(__s390x__)
        {SIGILL, ILL_ILLOPC, false, s390Breakpoint, breakpointCode},
#else
        {SIGILL, ILL_ILLOPC, false, s390Breakpoint, illegalInstructionCode},
#endif
        {SIGABRT, SI_TKILL, false, nullptr, noncontinuableExceptionCode},
        {SIGUSR1, SI_USER, false, nullptr, static_cast<std::uint32_t>(SIGUSR1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exceptionCodeOfSignal(c.signalNumber, c.code, c.inGuard, c.instruction), c.expected)
            << "signal " << c.signalNumber << " code " << c.code;
}

TEST(SignalsAsConsoleEvents, InterruptSignalsToEvents) {
    // The numbers are those of the Windows control events: 0 for control-C, 1 for control-BREAK, 2
    // for closing the window. -1 means that the signal is no console event.
    EXPECT_EQ(consoleEventOfSignal(SIGINT), 0);
    EXPECT_EQ(consoleEventOfSignal(SIGQUIT), 1);
    EXPECT_EQ(consoleEventOfSignal(SIGHUP), 2);
    EXPECT_EQ(consoleEventOfSignal(SIGTERM), -1);
}

}  // namespace
