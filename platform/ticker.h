#pragma once
// A thread of its own that runs a routine at a steady interval, sleeping
// in between, until it is stopped: for a sign of life during a long run.
// One at a time, started and stopped from the run's thread. Not
// signal-safe.

namespace relax19::platform {

// Runs `tick` every `milliseconds` (the first after one interval) on a
// thread that takes no console event. False where no thread could be had:
// then nothing runs.
bool startTicker(void (*tick)(), unsigned milliseconds);

// Stops the ticker and returns once its thread has ended, a tick under
// way finished; nothing when none runs.
void stopTicker();

}  // namespace relax19::platform
