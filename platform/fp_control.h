#pragma once
// The processor's floating-point control beyond what the language offers.

namespace relax19::platform {

// Rounds every arithmetic result to a 53-bit significand where the
// processor's precision control would give more.
void setDoublePrecision();

// Masks every floating-point exception: none traps, each gives its default
// result.
void maskFloatingPointTraps();

}  // namespace relax19::platform
