#pragma once
// A wait that leaves the processor to the system.

namespace relax19::platform {

// Sleeps for at least this many milliseconds, taking no processor time;
// a signal that interrupts the sleep does not shorten it.
void idleFor(unsigned milliseconds);

}  // namespace relax19::platform
