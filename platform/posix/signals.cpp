#include "platform/posix/signals.h"

#include "platform/console_events.h"
#include "platform/process_end.h"
#include "platform/processor_exceptions.h"

#include <atomic>
#include <cerrno>
#include <iterator>
#include <csetjmp>
#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

namespace relax19::platform {
namespace {

constexpr int interruptSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGXCPU};
constexpr int outputSignals[] = {SIGPIPE, SIGXFSZ};
constexpr int faultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT};

// The signals another process sends that end this one by their default
// action: held back while a step must not be split.
constexpr int endingSignals[] = {SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO,
#if defined(SIGPWR)
                                 SIGPWR,
#endif
#if defined(SIGSTKFLT)
                                 SIGSTKFLT,
#endif
};
constexpr std::size_t endingSignalCount = std::size(endingSignals);

sigset_t changedSignals;   // signals whose disposition this process changed
bool changedSignalsReady = false;
sigset_t interruptSet;
void (*interruptCallback)(int) = nullptr;

// The diagnostic, the unwinder and the first reading of the debug data all
// run on it, after a stack overflow too.
alignas(16) char alternateStack[256 * 1024];

void (*faultCallback)(int, siginfo_t*, void*) = nullptr;
// Where a fault inside guarded work goes back to; per thread, as the work is.
thread_local sigjmp_buf* faultGuard = nullptr;

sigset_t faultSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signalNumber : faultSignals) sigaddset(&set, signalNumber);
    return set;
}

void onFault(int signalNumber, siginfo_t* information, void* context) {
    if (sigjmp_buf* guard = faultGuard) {
        // Only a fault of the work itself (the kernel's) ends the work.
        if (information && information->si_code > 0) siglongjmp(*guard, 1);
        return;
    }
    faultCallback(signalNumber, information, context);
}

std::uintptr_t stackLow = 0;
std::uintptr_t stackHigh = 0;

void noteChanged(int signalNumber) {
    if (!changedSignalsReady) {
        sigemptyset(&changedSignals);
        changedSignalsReady = true;
    }
    sigaddset(&changedSignals, signalNumber);
}

bool ignoredAtStart(int signalNumber) {
    struct sigaction current {};
    sigaction(signalNumber, nullptr, &current);
    return ignoresSignal(current);
}

// The interrupt thread's stack, reserved with the fields: its start needs
// no memory the system may refuse (an address-space limit just above the
// fields), and its size does not follow the stack limit the process was
// started with (32 KB under `ulimit -s 32`). Big enough for a diagnostic
// with its traceback, as the finish may write one. Its lowest page is kept
// unreadable where the system allows, so an overflow faults, not writes
// over the storage below.
constexpr std::size_t interruptStackSize = 256 * 1024;
alignas(65536) char interruptStack[interruptStackSize];

void* interruptLoop(void*) {
    // Inherited blocked fault signals would turn a fault here into a
    // silent death.
    const sigset_t faults = faultSet();
    pthread_sigmask(SIG_UNBLOCK, &faults, nullptr);
    for (;;) {
        int signalNumber = 0;
        if (sigwait(&interruptSet, &signalNumber) != 0 || !interruptCallback) continue;
        // The callback may end the process, and its writes wait for a
        // reader that may never come: meanwhile a further interrupt comes
        // to it through the handler, here, and can end the process at once.
        pthread_sigmask(SIG_UNBLOCK, &interruptSet, nullptr);
        interruptCallback(signalNumber);
        pthread_sigmask(SIG_BLOCK, &interruptSet, nullptr);
    }
    return nullptr;
}

// The interrupt thread's stand-in, and the way a further interrupt reaches
// the callback while it ends the process. Signal-safe as the callback is.
// A further interrupt comes to the callback while it runs (nested): an
// ending that waits on a write must not hold it back.
void onInterruptSignal(int signalNumber) {
    const int saved = errno;
    sigset_t before;
    pthread_sigmask(SIG_UNBLOCK, &interruptSet, &before);
    if (interruptCallback) interruptCallback(signalNumber);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = saved;
}

}  // namespace

bool ignoresSignal(const struct sigaction& action) {
    return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN;
}

void ignoreOutputSignals() {
    for (const int signalNumber : outputSignals) {
        if (ignoredAtStart(signalNumber)) continue;
        signal(signalNumber, SIG_IGN);
        noteChanged(signalNumber);
    }
}

int consoleEventOfSignal(int signalNumber) {
    switch (signalNumber) {
        case SIGINT: return consoleControlC;
        case SIGQUIT: return consoleControlBreak;
        case SIGHUP: return consoleWindowClose;
        case SIGXCPU: return processorTimeLimit;
        default: return -1;
    }
}

void startInterruptThread(void (*onSignal)(int)) {
    interruptCallback = onSignal;
    sigemptyset(&interruptSet);
    for (const int signalNumber : interruptSignals) {
        if (ignoredAtStart(signalNumber)) continue;
        sigaddset(&interruptSet, signalNumber);
    }
    pthread_sigmask(SIG_BLOCK, &interruptSet, nullptr);
    // Taken by the handler wherever they are not blocked: on the thread they
    // interrupt where no thread can be started, and on the interrupt
    // thread while its callback runs.
    struct sigaction action {};
    action.sa_handler = onInterruptSignal;
    action.sa_flags = SA_ONSTACK | SA_RESTART;
    action.sa_mask = interruptSet;
    for (const int signalNumber : interruptSignals) {
        if (!sigismember(&interruptSet, signalNumber)) continue;
        sigaction(signalNumber, &action, nullptr);
        noteChanged(signalNumber);
    }
    mprotect(interruptStack, 4096, PROT_NONE);
    // The thread is born with the signals that end the process by default
    // blocked, and keeps them so: held back on the thread in an unsplit
    // step, they then wait pending, not taken here by a handler whose
    // note could come after the step's end.
    sigset_t ending;
    sigset_t before;
    sigemptyset(&ending);
    for (const int signalNumber : endingSignals) sigaddset(&ending, signalNumber);
    pthread_sigmask(SIG_BLOCK, &ending, &before);
    pthread_attr_t attributes;
    bool started = false;
    if (pthread_attr_init(&attributes) == 0) {
        pthread_t thread;
        started = pthread_attr_setstack(&attributes, interruptStack, interruptStackSize) == 0 &&
                  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
                  pthread_create(&thread, &attributes, interruptLoop, nullptr) == 0;
        pthread_attr_destroy(&attributes);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (started) return;
    // No thread to be had (the user's process limit): the signals are
    // taken by the handler on whichever thread they interrupt, on the
    // alternate stack once it is there.
    pthread_sigmask(SIG_UNBLOCK, &interruptSet, nullptr);
}

void prepareChildSignals(sigset_t& defaults, sigset_t& mask) {
    if (changedSignalsReady)
        defaults = changedSignals;
    else
        sigemptyset(&defaults);
    for (const int signalNumber : faultSignals) sigaddset(&defaults, signalNumber);
    sigemptyset(&mask);
}

bool installFaultHandlers(void (*handler)(int, siginfo_t*, void*)) {
    stack_t stack {};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    const bool alternate = sigaltstack(&stack, nullptr) == 0;
    faultCallback = handler;

    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        void* address = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attributes, &address, &size) == 0) {
            stackLow = reinterpret_cast<std::uintptr_t>(address);
            stackHigh = stackLow + size;
        }
        pthread_attr_destroy(&attributes);
    }

    struct sigaction action {};
    action.sa_sigaction = onFault;
    action.sa_flags = SA_SIGINFO | (alternate ? SA_ONSTACK : 0);
    // Every other fault, and an interrupt taken by the handler, waits
    // while a report is written.
    action.sa_mask = faultSet();
    for (const int signalNumber : interruptSignals) sigaddset(&action.sa_mask, signalNumber);
    for (const int signalNumber : faultSignals) {
        sigaction(signalNumber, &action, nullptr);
        noteChanged(signalNumber);
    }
    // A fault signal blocked since the process started would end it by
    // the default action, with nothing written.
    const sigset_t faults = faultSet();
    pthread_sigmask(SIG_UNBLOCK, &faults, nullptr);
    return alternate;
}

bool runGuarded(void (*work)(void*), void* data) {
    sigjmp_buf point;
    sigjmp_buf* const outer = faultGuard;
    // The mask is saved here and comes back with a jump: the fault signals
    // are blocked again as they were.
    if (sigsetjmp(point, 1) != 0) {
        faultGuard = outer;
        return false;
    }
    sigset_t before;
    const sigset_t faults = faultSet();
    // A fault signal must reach the guard even inside a fault handler,
    // where the fault signals are blocked.
    // The guard is up before the signals can come, and they are blocked
    // again before it goes: one sent meanwhile never starts a report.
    faultGuard = &point;
    pthread_sigmask(SIG_UNBLOCK, &faults, &before);
    work(data);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    faultGuard = outer;
    return true;
}

void passToDefaultAction(int signalNumber) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
    // Pending until the handler returns; a fault would come back by itself,
    // but a breakpoint or a signal sent by another process would not.
    raise(signalNumber);
}

namespace {
// Written before the worker runs anything, read by the fault handler.
std::atomic<std::uintptr_t> workerStackLows[128];
std::atomic<int> workerStacksNoted {0};
}  // namespace

void noteWorkerStack(std::uintptr_t low) {
    const int slot = workerStacksNoted.fetch_add(1);
    if (slot < 128) workerStackLows[slot].store(low);
}

bool isInStackGuard(std::uintptr_t address) {
    // The kernel keeps a gap of 256 pages below a growing stack; a fault up
    // to one page into the stack's lowest page is also its overflow. A
    // worker's stack has its guard pages just below it.
    constexpr std::uintptr_t guardGap = 256 * 4096;
    const auto inGuardOf = [address](std::uintptr_t low) {
        return low != 0 && address + guardGap >= low && address < low + 4096;
    };
    if (inGuardOf(stackLow)) return true;
    const int noted = workerStacksNoted.load();
    for (int slot = 0; slot < noted && slot < 128; ++slot)
        if (inGuardOf(workerStackLows[slot].load())) return true;
    return false;
}

#if defined(__powerpc64__)
// The slots after the 32 general registers: the next instruction's address,
// then MSR, the original R3, CTR, LR, XER and CR.
constexpr int powerNip = 32;
#endif

std::uintptr_t contextProgramCounter(const void* context) {
    const auto* machine = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(machine->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<std::uintptr_t>(machine->uc_mcontext.pc);
#elif defined(__s390x__)
    return static_cast<std::uintptr_t>(machine->uc_mcontext.psw.addr);
#elif defined(__powerpc64__)
    return static_cast<std::uintptr_t>(machine->uc_mcontext.gp_regs[powerNip]);
#elif defined(__riscv)
    return static_cast<std::uintptr_t>(machine->uc_mcontext.__gregs[REG_PC]);
#else
    (void)machine;
    return 0;
#endif
}

int contextRegisters(const void* context, RegisterValue* registers, int capacity) {
    const auto* machine = static_cast<const ucontext_t*>(context);
    int count = 0;
    auto add = [&](const char* name, std::uint64_t value) {
        if (count < capacity) registers[count++] = RegisterValue {name, value};
    };
#if defined(__x86_64__)
    const auto& g = machine->uc_mcontext.gregs;
    add("RAX", g[REG_RAX]); add("RBX", g[REG_RBX]); add("RCX", g[REG_RCX]); add("RDX", g[REG_RDX]);
    add("RSI", g[REG_RSI]); add("RDI", g[REG_RDI]); add("RBP", g[REG_RBP]); add("RSP", g[REG_RSP]);
    add("R8", g[REG_R8]);   add("R9", g[REG_R9]);   add("R10", g[REG_R10]); add("R11", g[REG_R11]);
    add("R12", g[REG_R12]); add("R13", g[REG_R13]); add("R14", g[REG_R14]); add("R15", g[REG_R15]);
    add("RIP", g[REG_RIP]); add("EFL", g[REG_EFL]);
#elif defined(__aarch64__)
    static const char* const names[] = {"X0", "X1", "X2", "X3", "X4", "X5", "X6", "X7", "X8", "X9", "X10",
                                        "X11", "X12", "X13", "X14", "X15", "X16", "X17", "X18", "X19", "X20",
                                        "X21", "X22", "X23", "X24", "X25", "X26", "X27", "X28", "X29", "X30"};
    for (int index = 0; index < 31; ++index) add(names[index], machine->uc_mcontext.regs[index]);
    add("SP", machine->uc_mcontext.sp);
    add("PC", machine->uc_mcontext.pc);
#elif defined(__s390x__)
    static const char* const names[] = {"R0", "R1", "R2",  "R3",  "R4",  "R5",  "R6",  "R7",
                                        "R8", "R9", "R10", "R11", "R12", "R13", "R14", "R15"};
    for (int index = 0; index < 16; ++index) add(names[index], machine->uc_mcontext.gregs[index]);
    // The program status word: its mask (condition code, program mask,
    // addressing mode) and the instruction's address.
    add("PSWM", machine->uc_mcontext.psw.mask);
    add("PSWA", machine->uc_mcontext.psw.addr);
#elif defined(__powerpc64__)
    static const char* const names[] = {"R0",  "R1",  "R2",  "R3",  "R4",  "R5",  "R6",  "R7",
                                        "R8",  "R9",  "R10", "R11", "R12", "R13", "R14", "R15",
                                        "R16", "R17", "R18", "R19", "R20", "R21", "R22", "R23",
                                        "R24", "R25", "R26", "R27", "R28", "R29", "R30", "R31"};
    const auto& g = machine->uc_mcontext.gp_regs;
    for (int index = 0; index < 32; ++index) add(names[index], g[index]);
    add("NIP", g[powerNip]); add("MSR", g[powerNip + 1]); add("CTR", g[powerNip + 3]); add("LR", g[powerNip + 4]);
    add("XER", g[powerNip + 5]); add("CR", g[powerNip + 6]);
#elif defined(__riscv)
    // By the names of the calling convention, as its debuggers show them;
    // x0 is always zero.
    static const char* const names[] = {"PC", "RA", "SP", "GP", "TP",  "T0",  "T1", "T2", "S0", "S1", "A0",
                                        "A1", "A2", "A3", "A4", "A5",  "A6",  "A7", "S2", "S3", "S4", "S5",
                                        "S6", "S7", "S8", "S9", "S10", "S11", "T3", "T4", "T5", "T6"};
    for (int index = 0; index < 32; ++index) add(names[index], machine->uc_mcontext.__gregs[index]);
#else
    (void)machine;
    (void)add;
#endif
    return count;
}

namespace {

// Held back: the actions they had, and which of them came meanwhile.
struct sigaction actionsBeforeHold[endingSignalCount];
bool heldHere[endingSignalCount];
std::atomic<unsigned> heldArrivals {0};
std::atomic<bool> holding {false};
sigset_t maskBeforeHold;

// Noted for the release to send again; one whose note comes too late for
// it (the handler ran on another thread as the hold ended) is sent again
// here, its default action back by then.
void noteHeldSignal(int signalNumber) {
    for (std::size_t index = 0; index < endingSignalCount; ++index)
        if (endingSignals[index] == signalNumber) heldArrivals.fetch_or(1u << index);
    if (!holding.load()) kill(getpid(), signalNumber);
}

}  // namespace

// A signal that ends the process by default waits, pending, while the
// step's thread holds it back: the program's other threads keep it
// blocked (the console-event thread these, the workers all but faults).
// A thread that something else started may still take it: there a
// handler notes it, and it is sent again once the step is over. One the
// process was started with ignored, or handled, is left as it is.
void holdEndingSignals() {
    sigset_t block = interruptSet;
    for (const int signalNumber : endingSignals) sigaddset(&block, signalNumber);
    pthread_sigmask(SIG_BLOCK, &block, &maskBeforeHold);
    heldArrivals.store(0);
    holding.store(true);
    struct sigaction noting {};
    noting.sa_handler = noteHeldSignal;
    noting.sa_flags = SA_RESTART;
    sigfillset(&noting.sa_mask);
    for (std::size_t index = 0; index < endingSignalCount; ++index) {
        struct sigaction current {};
        heldHere[index] = false;
        if (sigaction(endingSignals[index], nullptr, &current) != 0) continue;
        if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) continue;
        heldHere[index] = sigaction(endingSignals[index], &noting, &actionsBeforeHold[index]) == 0;
    }
}

void releaseEndingSignals() {
    holding.store(false);
    for (std::size_t index = 0; index < endingSignalCount; ++index) {
        if (!heldHere[index]) continue;
        sigaction(endingSignals[index], &actionsBeforeHold[index], nullptr);
        heldHere[index] = false;
    }
    // Pending on this thread until its mask is as it was.
    const unsigned arrived = heldArrivals.exchange(0);
    for (std::size_t index = 0; index < endingSignalCount; ++index)
        if (arrived & (1u << index)) raise(endingSignals[index]);
    pthread_sigmask(SIG_SETMASK, &maskBeforeHold, nullptr);
}

}  // namespace relax19::platform
