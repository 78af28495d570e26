#include "platform/thread_wake.h"

#include <windows.h>

namespace relax19::platform {
namespace {

// The compiler's library builds the standard wait of its own on Windows,
// and there a wake can be lost: a team of two was seen asleep for ever,
// each thread waiting on the other. One lock and one condition variable of
// the system's serve every word: there are two, and a few threads.
SRWLOCK lock = SRWLOCK_INIT;
CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;

}  // namespace

// The word is looked at under the lock, and the waker takes the lock
// before it wakes: a change made after the look finds the sleeper asleep.
void sleepWhileWordIs(const std::atomic<std::uint32_t>& word, std::uint32_t seen) {
    AcquireSRWLockExclusive(&lock);
    while (word.load(std::memory_order_acquire) == seen) SleepConditionVariableSRW(&changed, &lock, INFINITE, 0);
    ReleaseSRWLockExclusive(&lock);
}

void wakeWordSleepers(std::atomic<std::uint32_t>&) {
    AcquireSRWLockExclusive(&lock);
    ReleaseSRWLockExclusive(&lock);
    WakeAllConditionVariable(&changed);
}

}  // namespace relax19::platform
