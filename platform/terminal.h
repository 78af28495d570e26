#pragma once
// What a terminal says of itself.

namespace relax19::platform {

// Whether `fd` is a terminal that has hung up: its far side has closed,
// and a read gives the end of input from then on. Signal-safe.
bool terminalHungUp(int fd);

}  // namespace relax19::platform
