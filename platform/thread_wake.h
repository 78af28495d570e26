#pragma once
// A word threads sleep on until another thread changes it: how the team's
// threads wait between runs of the sweeps, using no processor.
#include <atomic>
#include <cstdint>

namespace relax19::platform {

// Sleeps while `word` holds `seen`; returns at once where it does not. It
// may also return with the word unchanged: callers look at it again.
void sleepWhileWordIs(const std::atomic<std::uint32_t>& word, std::uint32_t seen);

// Wakes every thread asleep on `word`. Called after the word is changed.
void wakeWordSleepers(std::atomic<std::uint32_t>& word);

}  // namespace relax19::platform
