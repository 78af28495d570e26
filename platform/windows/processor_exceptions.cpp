#include "platform/processor_exceptions.h"

#include "platform/windows/exception_dispatch.h"

#include <atomic>
#include <cstring>
#include <windows.h>

// Where exceptions are taken. A vectored handler sees an exception first,
// before the frames' handlers, the runtime's and the system's own last
// resort: the report comes from where the fault arose, a stack overflow can
// be handed on while the thread still has stack to do it, and a debugger
// gets the exception after the report. The unhandled-exception filter
// alone would come last, on the overflowed stack itself, and never while a
// debugger is attached. So the vectored handler takes the system's fault
// codes, and the filter takes what it leaves (codes of language runtimes,
// notifications) only when no frame caught it.
//
// Leaving a run, or guarded work, from inside a handler: the handler does
// not jump out of the system's dispatch of the exception. It edits the
// processor state to resume the thread at a recovery routine and returns
// EXCEPTION_CONTINUE_EXECUTION; the system leaves its dispatch in order (on
// 32-bit x86 its chain of frame handlers is restored), and the recovery
// routine then jumps back to the point that was set, with the compiler's
// own setjmp, which unwinds no frames (the runtime's setjmp would run the
// frames' unwinding from inside the dispatch).

namespace relax19::platform {
namespace {

void (*exceptionReport)(const ProcessorException&) = nullptr;

using JumpBuffer = void*[5];

// Guarded work, per thread: the innermost guard of each thread in
// runGuarded. Few threads ever guard at once (the run's, a reporter).
struct GuardFrame {
    JumpBuffer jump;
    GuardFrame* outer;
};
struct GuardSlot {
    std::atomic<DWORD> thread;
    GuardFrame* innermost;
};
constexpr int guardSlotCount = 16;
GuardSlot guardSlots[guardSlotCount];

GuardSlot* guardSlotOf(DWORD thread) {
    for (GuardSlot& slot : guardSlots)
        if (slot.thread.load() == thread) return &slot;
    return nullptr;
}

GuardSlot* claimGuardSlot(DWORD thread) {
    if (GuardSlot* slot = guardSlotOf(thread)) return slot;
    for (GuardSlot& slot : guardSlots) {
        DWORD expected = 0;
        if (slot.thread.compare_exchange_strong(expected, thread)) return &slot;
    }
    return nullptr;
}

// A fault (an error code) of work that the thread runs guarded.
bool inGuardedWork(DWORD thread, DWORD code) {
    const GuardSlot* slot = guardSlotOf(thread);
    return slot && slot->innermost && (code >> 30) == 3;
}

// The outermost guard of a thread gives its slot back.
void leaveGuard(GuardSlot& slot) {
    slot.innermost = slot.innermost->outer;
    if (!slot.innermost) slot.thread.store(0);
}

// The run that abandonRun leaves.
JumpBuffer abandonJump;
std::atomic<bool> abandonable {false};
DWORD runThread = 0;

// One report at a time, process-wide; the thread that holds it, 0 when free.
std::atomic<DWORD> reportOwner {0};
// Where the report on the faulting thread comes back to when it abandons
// the run, and the state of the exception it handles.
JumpBuffer reportJump;
std::atomic<DWORD> reportingThread {0};
EXCEPTION_POINTERS* volatile reportedException = nullptr;

// A stack overflow's report runs on this thread, made at start-up: the
// overflowed stack has no room for reading the debug data.
HANDLE reporterThread = nullptr;
DWORD reporterThreadId = 0;
HANDLE overflowReported = nullptr;
HANDLE overflowReportDone = nullptr;
CONTEXT overflowContext;
ProcessorException overflowException;

// The noncontinuable exception that raiseNoncontinuableException raises
// carries this address, so that it is told from one the system raises.
const char raisedMark = 0;

bool raisedInPlace(const EXCEPTION_RECORD& record) {
    return record.ExceptionCode == noncontinuableExceptionCode && record.NumberParameters == 1 &&
           record.ExceptionInformation[0] == reinterpret_cast<ULONG_PTR>(&raisedMark);
}

// Resumed here by a handler: the processor state was edited to call them.
[[noreturn]] void resumeAfterGuardedFault() {
    GuardSlot* slot = guardSlotOf(GetCurrentThreadId());
    GuardFrame* frame = slot->innermost;
    __builtin_longjmp(frame->jump, 1);
}

[[noreturn]] void resumeAbandonedRun() { __builtin_longjmp(abandonJump, 1); }

// Resumes the thread at `routine` on its own stack, a little below where
// it stood, as if called there.
void resumeAt(CONTEXT& context, void (*routine)()) {
#if defined(__x86_64__)
    context.Rsp = ((context.Rsp - 256) & ~static_cast<DWORD64>(15)) - 8;
    context.Rip = reinterpret_cast<DWORD64>(routine);
#elif defined(__i386__)
    context.Esp = ((context.Esp - 256) & ~static_cast<DWORD>(15)) - 4;
    context.Eip = reinterpret_cast<DWORD>(routine);
#else
#error "the Windows side knows x86-64 and x86"
#endif
}

DWORD WINAPI reportOverflows(void*) {
    // Started: installExceptionHandler waits for this.
    SetEvent(overflowReportDone);
    for (;;) {
        WaitForSingleObject(overflowReported, INFINITE);
        exceptionReport(overflowException);
        SetEvent(overflowReportDone);
    }
}

// Hands the overflow to the reporter thread and waits: the report ends the
// process, or comes back to pass the exception on.
LONG reportOverflow(EXCEPTION_POINTERS* information) {
    std::memcpy(&overflowContext, information->ContextRecord, sizeof overflowContext);
    overflowException = ProcessorException {information->ExceptionRecord->ExceptionCode,
                                             reinterpret_cast<std::uintptr_t>(
                                                 information->ExceptionRecord->ExceptionAddress),
                                             &overflowContext};
    SetEvent(overflowReported);
    WaitForSingleObject(overflowReportDone, INFINITE);
    // Passed on: the system's own handling needs stack this thread no
    // longer has (under Wine it never comes to an end). Without a debugger
    // to take it, the process ends as that handling would end it, with the
    // exception's code.
    if (!IsDebuggerPresent()) TerminateProcess(GetCurrentProcess(), information->ExceptionRecord->ExceptionCode);
    return EXCEPTION_CONTINUE_SEARCH;
}

LONG deliver(EXCEPTION_POINTERS* information) {
    const DWORD self = GetCurrentThreadId();
    const DWORD code = information->ExceptionRecord->ExceptionCode;
    // A fault in guarded work ends the work, whatever else is going on.
    if (inGuardedWork(self, code)) {
        resumeAt(*information->ContextRecord, resumeAfterGuardedFault);
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    if (!exceptionReport) return EXCEPTION_CONTINUE_SEARCH;
    if (reportOwner.load() == self || (self == reporterThreadId && reportOwner.load() != 0)) {
        // The exception the report raised in place of its diagnostic: it
        // is reported in turn, here, and that report ends the process.
        if (raisedInPlace(*information->ExceptionRecord)) {
            const ProcessorException exception {code,
                                                reinterpret_cast<std::uintptr_t>(
                                                    information->ExceptionRecord->ExceptionAddress),
                                                information->ContextRecord};
            exceptionReport(exception);
        }
        // A fault of the report itself: it goes to the system's handling,
        // which ends the process.
        return EXCEPTION_CONTINUE_SEARCH;
    }
    DWORD expected = 0;
    while (!reportOwner.compare_exchange_strong(expected, self)) {
        expected = 0;
        Sleep(1);
    }
    LONG answer = EXCEPTION_CONTINUE_SEARCH;
    if (code == stackOverflowCode && reporterThread) {
        answer = reportOverflow(information);
    } else {
        reportedException = information;
        if (__builtin_setjmp(reportJump)) {
            // The report abandoned the run: resume the run's thread where
            // runAbandonable comes back.
            resumeAt(*reportedException->ContextRecord, resumeAbandonedRun);
            reportingThread.store(0);
            reportOwner.store(0);
            return EXCEPTION_CONTINUE_EXECUTION;
        }
        reportingThread.store(self);
        const ProcessorException exception {code,
                                            reinterpret_cast<std::uintptr_t>(
                                                information->ExceptionRecord->ExceptionAddress),
                                            information->ContextRecord};
        exceptionReport(exception);
        reportingThread.store(0);
    }
    reportOwner.store(0);
    return answer;
}

LONG WINAPI onVectoredException(EXCEPTION_POINTERS* information) {
    const DWORD code = information->ExceptionRecord->ExceptionCode;
    if (!takenWhereItArises(code) && !inGuardedWork(GetCurrentThreadId(), code)) return EXCEPTION_CONTINUE_SEARCH;
    return deliver(information);
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* information) {
    // The vectored handler has reported these already.
    if (takenWhereItArises(information->ExceptionRecord->ExceptionCode)) return EXCEPTION_CONTINUE_SEARCH;
    return deliver(information);
}

}  // namespace

bool takenWhereItArises(std::uint32_t code) {
    if (code & 0x20000000u) return false;
    if ((code >> 30) == 3) return true;
    return code == datatypeMisalignmentCode || code == breakpointCode || code == singleStepCode;
}

bool installExceptionHandler(void (*report)(const ProcessorException&)) {
    exceptionReport = report;
    overflowReported = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    overflowReportDone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (overflowReported && overflowReportDone)
        reporterThread = CreateThread(nullptr, 1024 * 1024, reportOverflows, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION,
                                      &reporterThreadId);
    // Until the reporter thread has started: the 32-bit Wine dies by a
    // fault of its own when the process is terminated while one of its
    // threads is still starting, and a run may end at once. Bounded: a
    // thread that never starts costs that risk, never the run.
    if (reporterThread) WaitForSingleObject(overflowReportDone, 10000);
    // Room for the handler itself on an overflowed stack.
    ULONG guarantee = 64 * 1024;
    SetThreadStackGuarantee(&guarantee);
    AddVectoredExceptionHandler(1, onVectoredException);
    SetUnhandledExceptionFilter(onUnhandledException);
    return reporterThread != nullptr;
}

void raiseNoncontinuableException() {
    const ULONG_PTR mark = reinterpret_cast<ULONG_PTR>(&raisedMark);
    RaiseException(noncontinuableExceptionCode, EXCEPTION_NONCONTINUABLE, 1, &mark);
}

void raiseBreakpoint() { DebugBreak(); }

bool runAbandonable(void (*run)()) {
    runThread = GetCurrentThreadId();
    if (__builtin_setjmp(abandonJump)) {
        abandonable.store(false);
        return false;
    }
    abandonable.store(true);
    run();
    abandonable.store(false);
    return true;
}

bool abandonRun() {
    if (!abandonable.load() || GetCurrentThreadId() != runThread) return false;
    // From the report: back into the handler, which leaves the system's
    // dispatch before the jump to the run's end.
    if (reportingThread.load() == runThread) __builtin_longjmp(reportJump, 1);
    __builtin_longjmp(abandonJump, 1);
}

int contextRegisters(const void* context, RegisterValue* registers, int capacity) {
    if (!context) return 0;
    const auto& c = *static_cast<const CONTEXT*>(context);
    int count = 0;
    auto add = [&](const char* name, std::uint64_t value) {
        if (count < capacity) registers[count++] = RegisterValue {name, value};
    };
#if defined(__x86_64__)
    add("RAX", c.Rax); add("RBX", c.Rbx); add("RCX", c.Rcx); add("RDX", c.Rdx);
    add("RSI", c.Rsi); add("RDI", c.Rdi); add("RBP", c.Rbp); add("RSP", c.Rsp);
    add("R8", c.R8);   add("R9", c.R9);   add("R10", c.R10); add("R11", c.R11);
    add("R12", c.R12); add("R13", c.R13); add("R14", c.R14); add("R15", c.R15);
    add("RIP", c.Rip); add("EFL", c.EFlags);
#elif defined(__i386__)
    add("EAX", c.Eax); add("EBX", c.Ebx); add("ECX", c.Ecx); add("EDX", c.Edx);
    add("ESI", c.Esi); add("EDI", c.Edi); add("EBP", c.Ebp); add("ESP", c.Esp);
    add("EIP", c.Eip); add("EFL", c.EFlags);
#endif
    return count;
}

bool runGuarded(void (*work)(void*), void* data) {
    const DWORD self = GetCurrentThreadId();
    GuardSlot* slot = claimGuardSlot(self);
    // No slot left: the work runs unguarded rather than not at all.
    if (!slot) {
        work(data);
        return true;
    }
    GuardFrame frame;
    frame.outer = slot->innermost;
    if (__builtin_setjmp(frame.jump)) {
        leaveGuard(*guardSlotOf(GetCurrentThreadId()));
        return false;
    }
    slot->innermost = &frame;
    work(data);
    leaveGuard(*slot);
    return true;
}

}  // namespace relax19::platform
