#pragma once
// Signals: the interrupts the console sends, the faults of the processor,
// and the dispositions handed on to commands run at the pause.
#include <csignal>
#include <cstdint>

namespace relax19::platform {

// Ignores SIGPIPE and SIGXFSZ, so that a closed pipe or a full file is a
// refused write that the report can name, not a silent death.
void ignoreOutputSignals();

// Blocks SIGINT, SIGQUIT and SIGHUP in the calling thread (and so in every
// thread started after it) and starts the thread that takes them with
// sigwait and hands each to `onSignal`. A signal that was already ignored
// when the process started (nohup, a background job) stays ignored.
// Must run before any other thread is started.
void startInterruptThread(void (*onSignal)(int signalNumber));

// Dispositions and mask a child process must start with: default actions
// for everything this process changed, nothing blocked.
void prepareChildSignals(sigset_t& defaults, sigset_t& mask);

// Installs `handler` for SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP and
// SIGABRT on an alternate stack that is reserved statically, so a stack
// overflow can be reported. While the handler runs, every other fault
// signal waits: the first fault's report is written whole. Also records
// the bounds of the calling thread's stack. Returns false when the
// alternate stack was refused (then the handler runs on the thread's own
// stack, and a stack overflow cannot be reported).
bool installFaultHandlers(void (*handler)(int, siginfo_t*, void*));

// Runs `work(data)` so that a fault inside it ends the work early instead
// of the process: returns false when a fault did, true otherwise. A fault
// signal that another process sends meanwhile is dropped. For reading
// what may be unreadable from a fault handler (the frames of a smashed
// stack). Signal-safe.
bool runGuarded(void (*work)(void*), void* data);

// Restores the default action of the signal and sends it again, so that it
// takes its usual course once the handler returns. Signal-safe.
void passToDefaultAction(int signalNumber);

// Whether a faulting address lies in the guard region below the stack of
// the thread that installed the fault handlers. Signal-safe.
bool isInStackGuard(std::uintptr_t address);

// The program counter at the moment of a fault. Signal-safe.
std::uintptr_t contextProgramCounter(const void* context);

struct RegisterValue {
    const char* name;
    std::uint64_t value;
};
// The general registers of a fault's context, as many as the processor has
// (up to `capacity`). Returns the count; 0 where not known. Signal-safe.
int contextRegisters(const void* context, RegisterValue* registers, int capacity);

}  // namespace relax19::platform
