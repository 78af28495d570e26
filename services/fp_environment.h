#pragma once
// The floating-point environment of the run.

namespace relax19::services {

// 53-bit precision where the unit has a precision control (x87), rounding
// to nearest, every exception flag cleared and every exception masked:
// no floating-point exception ever interrupts the run.
void setFloatingPointEnvironment();

}  // namespace relax19::services
