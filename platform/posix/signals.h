#pragma once
// Signals: the interrupts the terminal sends, the faults of the processor,
// and the dispositions handed on to commands run at the pause. Within the
// POSIX side of the platform only: above it, signals are console events
// and processor exceptions.
//
// How signals stand for what the console system delivers:
//   SIGINT   control-C             SIGSEGV  access violation, stack overflow
//   SIGQUIT  control-BREAK                  (in the stack's guard region),
//   SIGHUP   window-CLOSE                   privileged instruction (x86-64)
//   SIGBUS   misalignment, in-page error    SIGILL   illegal or privileged
//   SIGTRAP  breakpoint, single step        (on s390x also the breakpoint)
//                                           SIGFPE   integer divide, overflow
//   SIGABRT  the noncontinuable exception
//   SIGXCPU  the processor-time limit reached (no console sends it)
// Logoff and shutdown have no signal of their own here and never arrive.
#include <csignal>
#include <cstdint>

namespace relax19::platform {

// Ignores SIGPIPE and SIGXFSZ, so that a closed pipe or a full file is a
// refused write that the report can name, not a silent death.
void ignoreOutputSignals();

// Whether the action ignores its signal (as a parent may hand it on:
// a hang-up under nohup, control-C in a background job).
bool ignoresSignal(const struct sigaction& action);

// The console event that an interrupt signal stands for; -1 for others.
int consoleEventOfSignal(int signalNumber);

// Blocks SIGINT, SIGQUIT, SIGHUP and SIGXCPU in the calling thread (and so
// in every thread started after it) and starts the thread that takes them
// with sigwait and hands each to `onSignal`; the thread's stack is reserved
// statically. While `onSignal` runs there, a further signal comes to it on
// that thread through a handler, nested. Where no thread can be started (the user's process limit),
// a handler on the alternate stack hands them to `onSignal` instead, on
// whichever thread they interrupt: `onSignal` must be signal-safe. A
// signal that was already ignored when the process started (nohup, a
// background job) stays ignored. Must run before any other thread is
// started.
void startInterruptThread(void (*onSignal)(int signalNumber));

// Dispositions and mask a child process must start with: default actions
// for everything this process changed, nothing blocked.
void prepareChildSignals(sigset_t& defaults, sigset_t& mask);

// Installs `handler` for SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP and
// SIGABRT on an alternate stack that is reserved statically, so a stack
// overflow can be reported. While the handler runs, every other fault
// signal, and an interrupt taken by a handler, waits: the first fault's
// report is written whole. Unblocks the fault signals in the calling
// thread, whatever mask the process inherited. Also records
// the bounds of the calling thread's stack. Returns false when the
// alternate stack was refused (then the handler runs on the thread's own
// stack, and a stack overflow cannot be reported).
bool installFaultHandlers(void (*handler)(int, siginfo_t*, void*));

// The exception code a fault signal stands for, from its signal, its
// si_code, whether the faulting address lies in the stack's guard region,
// and the bytes of the faulting instruction (null when unknown). A signal
// with no exception of its own gives its number as the code.
std::uint32_t exceptionCodeOfSignal(int signalNumber, int signalCode, bool inStackGuard,
                                    const unsigned char* instruction);

// Restores the default action of the signal and sends it again, so that it
// takes its usual course once the handler returns. Signal-safe.
void passToDefaultAction(int signalNumber);

// Whether a faulting address lies in the guard region below the stack of
// the thread that installed the fault handlers. Signal-safe.
bool isInStackGuard(std::uintptr_t address);

// The lowest address of a worker thread's stack, so that its overflow is
// told from another fault as the main thread's is. Up to 128 of them.
void noteWorkerStack(std::uintptr_t low);

// The program counter at the moment of a fault. Signal-safe.
std::uintptr_t contextProgramCounter(const void* context);

// Whether the address lies in a module loaded at start-up, so the bytes
// there can be read. Signal-safe.
bool isInLoadedModule(std::uintptr_t address);

}  // namespace relax19::platform
