#include "platform/thread_wake.h"

namespace relax19::platform {

// The standard library's wait on a word of four bytes is the system's own
// (a futex on Linux).
void sleepWhileWordIs(const std::atomic<std::uint32_t>& word, std::uint32_t seen) {
    word.wait(seen, std::memory_order_acquire);
}

void wakeWordSleepers(std::atomic<std::uint32_t>& word) { word.notify_all(); }

}  // namespace relax19::platform
