#pragma once
// A digest of the solution field, to hold a run's final field against the
// reference kernel's for the same count.
#include <cstdint>

namespace relax19::bench {

// FNV-1a of 64 bits over the used extent's values, a value's 32-bit
// pattern a step, i fastest: the same on every system whatever its byte
// order. Each step is a bijection of the state, so a single value that
// differs always changes the digest. Some 4 million steps: run after the
// measured run's end reading, never between its readings.
std::uint64_t solutionDigest();

}  // namespace relax19::bench
