#pragma once
// What the system lets a program use of its processor beyond the build's
// baseline instruction set, where the compiler cannot ask for itself.

namespace relax19::platform {

// Whether the processor has the vector facility of s390x (z13 and later)
// and the system saves its registers; false on every other processor.
bool hasVectorFacility();

}  // namespace relax19::platform
