/*
 * Keeps started threads asleep between runs and releases them together for one routine. runOnTeam
 * stores the routine, raises `generation` to wake them, works as thread 0 itself, then sleeps
 * until `running` falls to zero. Runs must not overlap or nest, since they share the routine,
 * context and counters.
 */
#include "workers/team.h"

#include "platform/thread_wake.h"
#include "platform/worker_threads.h"

#include <atomic>
#include <cstdint>

namespace relax19::workers {
namespace {

int threadCount = 1;

// A run: the routine, then the generation that releases the threads for
// it; each thread that has returned counts itself out of `running`.
void (*runRoutine)(int, void*) = nullptr;
void* runContext = nullptr;
std::atomic<std::uint32_t> generation {0};
std::atomic<std::uint32_t> running {0};

struct alignas(64) ThreadAccount {
    double seconds = 0.0;
};
ThreadAccount accounts[maxThreads];
// Static, so the pointer handed to a new thread outlives startTeam.
int threadIndex[maxThreads];

void runTimed(int thread) {
    const double before = platform::threadProcessorSeconds();
    runRoutine(thread, runContext);
    accounts[thread].seconds += platform::threadProcessorSeconds() - before;
}

void teamThread(void* argument) {
    const int thread = *static_cast<int*>(argument);
    // `generation` starts at 0 too: a thread that gets here after the first release sees 1 and
    // still joins that run.
    std::uint32_t seen = 0;
    for (;;) {
        std::uint32_t now = generation.load(std::memory_order_acquire);
        for (; now == seen; now = generation.load(std::memory_order_acquire)) platform::sleepWhileWordIs(generation, seen);
        seen = now;
        runTimed(thread);
        if (running.fetch_sub(1, std::memory_order_acq_rel) == 1) platform::wakeWordSleepers(running);
    }
}

}  // namespace

bool startTeam(int threads, const int* processors) {
    if (threads < 1 || threads > maxThreads) return false;
    platform::holdThreadToProcessor(processors[0]);
    for (int t = 1; t < threads; ++t) {
        threadIndex[t] = t;
        if (!platform::startWorkerThread(teamThread, &threadIndex[t], processors[t])) return false;
        // Raised only after a successful start, so after a failure runOnTeam still counts just the
        // threads that exist.
        threadCount = t + 1;
    }
    return true;
}

int teamThreads() { return threadCount; }

void runOnTeam(void (*routine)(int thread, void* context), void* context) {
    runRoutine = routine;
    runContext = context;
    if (threadCount > 1) {
        running.store(static_cast<std::uint32_t>(threadCount - 1), std::memory_order_relaxed);
        // The release makes routine, context and count visible first; otherwise a thread could run
        // a stale routine or count itself out too early.
        generation.fetch_add(1, std::memory_order_release);
        platform::wakeWordSleepers(generation);
    }
    runTimed(0);
    for (std::uint32_t left = running.load(std::memory_order_acquire); left != 0;
         left = running.load(std::memory_order_acquire))
        platform::sleepWhileWordIs(running, left);
}

double threadSeconds(int thread) { return thread >= 0 && thread < threadCount ? accounts[thread].seconds : 0.0; }

void clearThreadSeconds() {
    for (auto& account : accounts) account.seconds = 0.0;
}

}  // namespace relax19::workers
