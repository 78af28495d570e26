#include "services/exception_report.h"

#include <csignal>
#include <gtest/gtest.h>

namespace {

using namespace relax19::services;

TEST(ExceptionClassification, SignalsAndCodesToMessages) {
    const unsigned char hlt[] = {0xF4, 0x90};
    const unsigned char wrmsr[] = {0x0F, 0x30};
    const unsigned char load[] = {0x48, 0x8B, 0x00};
    struct Case {
        int signalNumber;
        int code;
        bool inGuard;
        const unsigned char* instruction;
        DiagnosticCode expected;
    };
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, false, nullptr, accessViolation},
        {SIGSEGV, SEGV_ACCERR, false, nullptr, accessViolation},
        {SIGSEGV, SEGV_MAPERR, true, nullptr, stackOverflow},
        {SIGSEGV, SI_USER, true, nullptr, accessViolation},   // sent by kill: never an overflow
        {SIGSEGV, SI_TKILL, false, nullptr, accessViolation},
        {SIGSEGV, SI_KERNEL, false, hlt, privilegedInstruction},
        {SIGSEGV, SI_KERNEL, false, wrmsr, privilegedInstruction},
        {SIGSEGV, SI_KERNEL, false, load, accessViolation},   // a non-canonical address
        {SIGBUS, BUS_ADRALN, false, nullptr, datatypeMisalignment},
        {SIGBUS, BUS_ADRERR, false, nullptr, inPageError},
        {SIGTRAP, TRAP_BRKPT, false, nullptr, breakpointException},
        {SIGTRAP, SI_KERNEL, false, nullptr, breakpointException},  // int3 on x86-64
        {SIGTRAP, TRAP_TRACE, false, nullptr, singleStep},
        {SIGFPE, FPE_INTDIV, false, nullptr, integerDivideByZero},
        {SIGFPE, FPE_INTOVF, false, nullptr, integerOverflow},
        {SIGFPE, FPE_FLTDIV, false, nullptr, otherException},
        {SIGILL, ILL_PRVOPC, false, nullptr, privilegedInstruction},
        {SIGILL, ILL_ILLOPN, false, nullptr, illegalInstruction},
        {SIGABRT, SI_TKILL, false, nullptr, noncontinuableException},
        {SIGUSR1, SI_USER, false, nullptr, otherException},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classifyFault(c.signalNumber, c.code, c.inGuard, c.instruction), c.expected)
            << "signal " << c.signalNumber << " code " << c.code;
}

}  // namespace
