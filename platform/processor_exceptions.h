#pragma once
// Processor exceptions, by the codes the console system gives them, with
// the processor state at the point where they arose. Signal-safe means
// here: safe where the report runs, in a signal handler (POSIX) or inside
// the system's dispatch of an exception (Windows).
#include <cstdint>

namespace relax19::platform {

// Exception codes, by their values on the console system.
constexpr std::uint32_t accessViolationCode = 0xC0000005u;
constexpr std::uint32_t datatypeMisalignmentCode = 0x80000002u;
constexpr std::uint32_t breakpointCode = 0x80000003u;
constexpr std::uint32_t singleStepCode = 0x80000004u;
constexpr std::uint32_t arrayBoundsExceededCode = 0xC000008Cu;
constexpr std::uint32_t integerDivideByZeroCode = 0xC0000094u;
constexpr std::uint32_t integerOverflowCode = 0xC0000095u;
constexpr std::uint32_t privilegedInstructionCode = 0xC0000096u;
constexpr std::uint32_t inPageErrorCode = 0xC0000006u;
constexpr std::uint32_t illegalInstructionCode = 0xC000001Du;
constexpr std::uint32_t noncontinuableExceptionCode = 0xC0000025u;
constexpr std::uint32_t stackOverflowCode = 0xC00000FDu;
constexpr std::uint32_t invalidDispositionCode = 0xC0000026u;

struct ProcessorException {
    std::uint32_t code;
    std::uintptr_t programCounter;  // where it arose; 0 when unknown
    const void* context;            // the processor state, for the routines below; null when unknown
};

// Hands every processor exception of any thread to `report`, on a stack
// that is still usable after a stack overflow. When `report` returns, the
// exception goes on to the system's default handling. While it runs, a
// further exception on another thread waits. Once, at start-up, on the
// run's thread. Returns false when an overflowed stack cannot be reported.
bool installExceptionHandler(void (*report)(const ProcessorException& exception));

// Raises the noncontinuable exception: it comes to the report with
// noncontinuableExceptionCode, from inside the report of another
// exception too (raised there in place of its diagnostic), on the same
// thread. Signal-safe.
void raiseNoncontinuableException();

// A debugger breakpoint: a debugger may take it and continue; without one
// it comes to the report with breakpointCode. Signal-safe.
void raiseBreakpoint();

// Runs `run` so that the exception report can abandon it: returns true
// when it returned, false when it was abandoned.
bool runAbandonable(void (*run)());

// From the exception report on the thread inside runAbandonable: leaves
// the run at once. Returns false (and does nothing) on any other thread.
bool abandonRun();

struct RegisterValue {
    const char* name;
    std::uint64_t value;
};
// The general registers of an exception's processor state, as many as the
// processor has (up to `capacity`). Returns the count; 0 where not known.
// Signal-safe.
int contextRegisters(const void* context, RegisterValue* registers, int capacity);

// Runs `work(data)` so that a fault inside it ends the work early instead
// of the process: returns false when a fault did, true otherwise. For
// reading what may be unreadable from a fault handler (the frames of a
// smashed stack). Signal-safe.
bool runGuarded(void (*work)(void*), void* data);

}  // namespace relax19::platform
