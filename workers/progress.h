#pragma once
// How far a worker has come, for the workers that follow it or feed it: a
// count that only grows, published by its worker and awaited by others.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace relax19::workers {

// One a cache line, so that a worker's publishing does not disturb the
// line its neighbours' counts are read from.
struct alignas(64) Progress {
    std::atomic<std::int64_t> reached {-1};
};

inline void publish(Progress& progress, std::int64_t reached) {
    progress.reached.store(reached, std::memory_order_release);
}

// Waits until `progress` has reached `wanted`, and returns what it reached.
// The waits of a run with a processor a thread are those of a few rows,
// microseconds: spinning costs less than a sleep. Where threads share
// processors (a machine asked for more workers than it has free), the one
// waited for needs the processor: after a while the wait yields it, then
// sleeps a little at a time.
inline std::int64_t awaitProgress(const Progress& progress, std::int64_t wanted) {
    for (int spins = 0;; ++spins) {
        const std::int64_t reached = progress.reached.load(std::memory_order_acquire);
        if (reached >= wanted) return reached;
        if (spins < 256) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        } else if (spins < 1024) {
            std::this_thread::yield();
        } else {
#if defined(_WIN32)
            // Windows sleeps a whole tick (a millisecond or more) at the
            // least: far past any wait of a row.
            std::this_thread::yield();
#else
            std::this_thread::sleep_for(std::chrono::microseconds(50));
#endif
        }
    }
}

}  // namespace relax19::workers
