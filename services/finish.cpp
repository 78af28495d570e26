#include "services/finish.h"

#include "benchmark/output_connection.h"

#include <atomic>
#include <pthread.h>
#include <unistd.h>

namespace services {
namespace {

std::atomic<bool> finishDone {false};
std::atomic<bool> endClaimed {false};
std::atomic<pthread_t> endingThread {};

}  // namespace

int finishRun() {
    if (!benchmark::reportConnectionOpened()) return 0;
    if (finishDone.exchange(true)) return 0;
    benchmark::closeReportConnection();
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

}  // namespace services
