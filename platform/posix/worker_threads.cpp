#include "platform/worker_threads.h"

#include "platform/posix/signals.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace relax19::platform {
namespace {

// A fault on a worker is reported from a stack of its own, as on the main
// thread: the one the fault hit may be the one that overflowed.
constexpr int maxWorkerThreads = 128;
constexpr std::size_t faultStackSize = 64 * 1024;
alignas(64) char faultStacks[maxWorkerThreads][faultStackSize];
int faultStacksTaken = 0;

struct Start {
    void (*routine)(void*);
    void* argument;
    int processor;
    int stack;
};
Start starts[maxWorkerThreads];

void* runWorker(void* data) {
    const Start& start = *static_cast<Start*>(data);
    stack_t stack {};
    stack.ss_sp = faultStacks[start.stack];
    stack.ss_size = faultStackSize;
    sigaltstack(&stack, nullptr);
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        void* low = nullptr;
        std::size_t size = 0;
        if (pthread_attr_getstack(&attributes, &low, &size) == 0) noteWorkerStack(reinterpret_cast<std::uintptr_t>(low));
        pthread_attr_destroy(&attributes);
    }
    if (start.processor >= 0) holdThreadToProcessor(start.processor);
    start.routine(start.argument);
    return nullptr;
}

}  // namespace

int processorsInAffinity(int* numbers, int capacity) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    int count = 0;
    for (int processor = 0; processor < CPU_SETSIZE && count < capacity; ++processor)
        if (CPU_ISSET(processor, &set)) numbers[count++] = processor;
    return count;
}

bool startWorkerThread(void (*routine)(void*), void* argument, int processor) {
    if (faultStacksTaken == maxWorkerThreads) return false;
    const int index = faultStacksTaken;
    starts[index] = Start {routine, argument, processor, index};
    // The thread takes the signal mask of the one that starts it: every
    // signal but the faults stays blocked there, so the console events go
    // to the thread that waits for them.
    sigset_t all, before;
    sigfillset(&all);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&all, fault);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    pthread_attr_t attributes;
    bool started = false;
    if (pthread_attr_init(&attributes) == 0) {
        pthread_t thread;
        started = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
                  pthread_create(&thread, &attributes, runWorker, &starts[index]) == 0;
        pthread_attr_destroy(&attributes);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (started) ++faultStacksTaken;
    return started;
}

bool holdThreadToProcessor(int processor) {
    if (processor < 0 || processor >= CPU_SETSIZE) return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(processor, &set);
    return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
}

double threadProcessorSeconds() {
    timespec used {};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used) != 0) return 0.0;
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
}

}  // namespace relax19::platform
