#include "services/finish.h"

#include <atomic>
#include <pthread.h>
#include <unistd.h>

namespace relax19::services {
namespace {

constexpr int finishActionLimit = 8;
std::atomic<void (*)()> finishActions[finishActionLimit];
std::atomic<int> finishActionCount {0};
std::atomic<bool> finishDone {false};
std::atomic<bool> endClaimed {false};
std::atomic<pthread_t> endingThread {};

}  // namespace

void addFinishAction(void (*action)()) {
    const int slot = finishActionCount.load();
    if (slot == finishActionLimit) return;
    // Stored before it is counted: a finish that sees the count sees the action.
    finishActions[slot].store(action);
    finishActionCount.store(slot + 1);
}

int finishRun() {
    const int count = finishActionCount.load();
    if (count == 0) return 0;
    if (finishDone.exchange(true)) return 0;
    for (int slot = 0; slot < count; ++slot) finishActions[slot].load()();
    return 0;
}

void abortRun(int status) {
    claimProcessEnd();
    finishRun();
    endProcess(status);
}

void claimProcessEnd() {
    const pthread_t self = pthread_self();
    bool expected = false;
    if (endClaimed.compare_exchange_strong(expected, true)) {
        endingThread.store(self);
        return;
    }
    // Claimed: by this thread (a diagnostic inside a diagnostic) or by
    // another, which is about to end the process.
    while (true) {
        const pthread_t owner = endingThread.load();
        if (pthread_equal(owner, self)) return;
        if (owner != pthread_t {}) break;
    }
    for (;;) pause();
}

void endProcess(int status) { _exit(status); }

}  // namespace relax19::services
