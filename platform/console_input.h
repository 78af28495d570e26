#pragma once
// Standard input as the pause reads it.
#include <cstddef>

namespace relax19::platform {

// What readStandardInput gives when standard input is a console that has
// gone (a terminal that hung up).
constexpr long standardInputHungUp = -2;

// Reads what standard input has, at most `capacity` bytes, waiting until
// something arrives (also where it was handed over in non-blocking mode,
// or is a terminal set to hand over what it has at once: nothing there
// yet is not the end of input). Returns the count, 0 at the end of input,
// -1 when the read fails, standardInputHungUp for a console that has gone.
long readStandardInput(char* buffer, std::size_t capacity);

// What nextStandardInputByte gives besides a byte.
constexpr int noNextByte = -1;       // the input is at its end (or failed)
constexpr int nextByteUnknown = -2;  // not known (not there yet, or the input cannot be looked at)
constexpr int nothingTypedYet = -3;  // a terminal holds nothing typed: what comes is typed after

// The byte that standard input gives next, left there for the next read.
// Where it has not come yet: waits for it, as a read would, if `wait`,
// else nextByteUnknown. A console cannot be looked at so: where something
// typed is already there, its first byte is taken (`taken` is set), else
// nothingTypedYet where the console can say so (a terminal), or
// nextByteUnknown (a Windows console, whose line input keeps the LF of
// its CR LF out of sight).
int nextStandardInputByte(bool wait, bool& taken);

}  // namespace relax19::platform
