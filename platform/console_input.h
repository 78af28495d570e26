#pragma once
// Standard input as the pause reads it.
#include <cstddef>

namespace relax19::platform {

// Reads what standard input has, at most `capacity` bytes, waiting until
// something arrives. Returns the count, 0 at the end of input, -1 when the
// read fails.
long readStandardInput(char* buffer, std::size_t capacity);

// Whether standard input is a console that has gone (a terminal that hung
// up): a read gives the end of input from then on. Signal-safe.
bool standardInputHungUp();

}  // namespace relax19::platform
