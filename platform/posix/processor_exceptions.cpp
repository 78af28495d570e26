#include "platform/processor_exceptions.h"

#include "platform/posix/signals.h"

#include <atomic>
#include <csetjmp>
#include <pthread.h>

namespace relax19::platform {
namespace {

void (*exceptionReport)(const ProcessorException&) = nullptr;

std::atomic<sigjmp_buf*> abandonPoint {nullptr};
pthread_t runThread;

void onFault(int signalNumber, siginfo_t* information, void* context) {
    const int signalCode = information ? information->si_code : 0;
    const auto address = information ? reinterpret_cast<std::uintptr_t>(information->si_addr) : 0;
    const bool fromKernel = signalCode > 0;
    const std::uintptr_t pc = context ? contextProgramCounter(context) : 0;
#if defined(__s390x__)
    // The state's address is already past an instruction that was not
    // run; the signal's is the instruction's own.
    const std::uintptr_t instructionAddress = signalNumber == SIGILL ? address : pc;
#else
    const std::uintptr_t instructionAddress = pc;
#endif
    // Only code of a loaded module is read: a jump to a wild address must
    // not fault again inside the report.
    const auto* instruction = (fromKernel && isInLoadedModule(instructionAddress))
                                  ? reinterpret_cast<const unsigned char*>(instructionAddress)
                                  : nullptr;
    const ProcessorException exception {
        exceptionCodeOfSignal(signalNumber, signalCode, fromKernel && isInStackGuard(address), instruction), pc,
        context};
    exceptionReport(exception);
    passToDefaultAction(signalNumber);
}

}  // namespace

bool installExceptionHandler(void (*report)(const ProcessorException&)) {
    exceptionReport = report;
    return installFaultHandlers(onFault);
}

void raiseNoncontinuableException() {
    // Raised in place of a fault's report too, inside the fault's handler,
    // where the fault signals wait: this one must come now, to the report.
    sigset_t abortSignal;
    sigemptyset(&abortSignal);
    sigaddset(&abortSignal, SIGABRT);
    sigset_t before;
    pthread_sigmask(SIG_UNBLOCK, &abortSignal, &before);
    raise(SIGABRT);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void raiseBreakpoint() { raise(SIGTRAP); }

bool runAbandonable(void (*run)()) {
    sigjmp_buf point;
    // The signal mask comes back with the jump: the fault signals that the
    // handler blocked are open again.
    if (sigsetjmp(point, 1) != 0) {
        abandonPoint.store(nullptr);
        return false;
    }
    runThread = pthread_self();
    abandonPoint.store(&point);
    run();
    abandonPoint.store(nullptr);
    return true;
}

bool abandonRun() {
    sigjmp_buf* point = abandonPoint.load();
    if (!point || !pthread_equal(pthread_self(), runThread)) return false;
    siglongjmp(*point, 1);
}

}  // namespace relax19::platform
