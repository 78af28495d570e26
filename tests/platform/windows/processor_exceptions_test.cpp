// The Windows side's exception handling, called directly: which codes it
// takes where they arise, guarded work, abandoning the run from the
// report, the processor state of an exception.
#include "platform/processor_exceptions.h"
#include "platform/windows/exception_dispatch.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <windows.h>

namespace {

using namespace relax19::platform;

TEST(ExceptionDispatch, SystemFaultsAreTakenWhereTheyAriseRuntimeCodesAreLeftToTheFrames) {
    struct Case {
        std::uint32_t code;
        bool taken;
    };
    const Case cases[] = {
        {accessViolationCode, true},
        {stackOverflowCode, true},
        {noncontinuableExceptionCode, true},
        {integerDivideByZeroCode, true},
        {illegalInstructionCode, true},
        {breakpointCode, true},
        {singleStepCode, true},
        {datatypeMisalignmentCode, true},
        {0xC0000374u, true},   // heap corruption: a system code not in the table
        {0x80000001u, false},  // a guard page, the system's own business
        {0x40010006u, false},  // debug output
        {0x406D1388u, false},  // a thread's name for a debugger
        {0x20474343u, false},  // a C++ throw of GCC's runtime
        {0xE06D7363u, false},  // a C++ throw of Microsoft's runtime
        {0xE0000123u, false},  // a program's own code
    };
    for (const Case& c : cases) EXPECT_EQ(takenWhereItArises(c.code), c.taken) << std::hex << c.code;
}

std::atomic<int> reports {0};
std::atomic<std::uint32_t> lastCode {0};
bool abandonFromReport = false;

void report(const ProcessorException& exception) {
    ++reports;
    lastCode = exception.code;
    if (abandonFromReport) abandonRun();
}

// Installed once for the whole test program.
void installOnce() {
    static const bool installed = (installExceptionHandler(report), true);
    (void)installed;
}

void readNull(void* data) { *static_cast<int*>(data) = *static_cast<volatile int*>(nullptr); }
void readOwn(void* data) { *static_cast<int*>(data) = 7; }

TEST(GuardedWork, AFaultEndsTheWorkNotTheProgramAndReportsNothing) {
    installOnce();
    reports = 0;
    int value = 0;
    EXPECT_FALSE(runGuarded(readNull, &value));
    EXPECT_TRUE(runGuarded(readOwn, &value));
    EXPECT_EQ(value, 7);
    // A guard inside a guard: the inner fault ends the inner work only.
    struct Nested {
        bool inner;
        bool afterInner;
    } nested {true, false};
    EXPECT_TRUE(runGuarded(
        [](void* data) {
            auto* n = static_cast<Nested*>(data);
            int unused = 0;
            n->inner = runGuarded(readNull, &unused);
            n->afterInner = true;
        },
        &nested));
    EXPECT_FALSE(nested.inner);
    EXPECT_TRUE(nested.afterInner);
    // Again, after the faults: the guard still holds.
    EXPECT_FALSE(runGuarded(readNull, &value));
    EXPECT_EQ(reports, 0);
}

TEST(AbandonedRun, TheReportLeavesTheRunAtABreakpointAndTheProgramGoesOn) {
    installOnce();
    EXPECT_FALSE(abandonRun());  // no run to leave
    reports = 0;
    abandonFromReport = true;
    static bool pastTheBreakpoint = false;
    const bool returned = runAbandonable([] {
        DebugBreak();
        pastTheBreakpoint = true;
    });
    abandonFromReport = false;
    EXPECT_FALSE(returned);
    EXPECT_FALSE(pastTheBreakpoint);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(lastCode, breakpointCode);
    // Left directly, outside any exception.
    EXPECT_FALSE(runAbandonable([] { abandonRun(); }));
    EXPECT_TRUE(runAbandonable([] {}));
    // And the next fault in guarded work is still the guard's.
    int value = 0;
    EXPECT_FALSE(runGuarded(readNull, &value));
}

bool fromOtherThread = true;

// A thread routine of the system's calling convention, which on 32-bit x86
// no lambda has.
DWORD WINAPI abandonFromOtherThread(void*) {
    fromOtherThread = abandonRun();
    return 0;
}

TEST(AbandonedRun, AnotherThreadCannotLeaveTheRun) {
    EXPECT_TRUE(runAbandonable([] {
        HANDLE thread = CreateThread(nullptr, 0, abandonFromOtherThread, nullptr, 0, nullptr);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }));
    EXPECT_FALSE(fromOtherThread);
}

TEST(ProcessorState, TheGeneralRegistersByName) {
    CONTEXT context;
    std::memset(&context, 0, sizeof context);
    RtlCaptureContext(&context);
    RegisterValue registers[40];
    const int count = contextRegisters(&context, registers, 40);
#if defined(__x86_64__)
    ASSERT_EQ(count, 18);
    EXPECT_STREQ(registers[0].name, "RAX");
    EXPECT_STREQ(registers[16].name, "RIP");
    EXPECT_EQ(registers[16].value, context.Rip);
    EXPECT_EQ(registers[7].value, context.Rsp);
#else
    ASSERT_EQ(count, 10);
    EXPECT_STREQ(registers[0].name, "EAX");
    EXPECT_STREQ(registers[8].name, "EIP");
    EXPECT_EQ(registers[8].value, context.Eip);
    EXPECT_EQ(registers[7].value, context.Esp);
#endif
    EXPECT_EQ(contextRegisters(nullptr, registers, 40), 0);
    EXPECT_EQ(contextRegisters(&context, registers, 4), 4);
}

}  // namespace
