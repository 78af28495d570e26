#include "services/finish.h"

#include "platform/process_end.h"

#include <atomic>
#include <cstdint>

namespace relax19::services {
namespace {

constexpr int finishActionLimit = 8;
std::atomic<void (*)()> finishActions[finishActionLimit];
std::atomic<int> finishActionCount {0};
std::atomic<bool> finishDone {false};
std::atomic<bool> endClaimed {false};
std::atomic<std::uintptr_t> endingThread {0};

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
    const std::uintptr_t self = platform::currentThreadIdentity();
    bool expected = false;
    if (endClaimed.compare_exchange_strong(expected, true)) {
        endingThread.store(self);
        return;
    }
    // Claimed: by this thread (a diagnostic inside a diagnostic) or by
    // another, which is about to end the process.
    while (true) {
        const std::uintptr_t owner = endingThread.load();
        if (owner == self) return;
        if (owner != 0) break;
    }
    platform::waitForProcessEnd();
}

void endProcess(int status) { platform::exitProcess(static_cast<std::uint32_t>(status)); }

}  // namespace relax19::services
