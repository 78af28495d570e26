#pragma once
// The check of the processor's division, before anything is printed.

namespace relax19::services {

// Ends the process with diagnostic 201 when 4195835 - (4195835 / 3145727)
// * 3145727 is not 0, unless TES_RUN_FLAWED_PENTIUM is true.
void checkDivisionFlaw();

// The quotient the check relies on. Its own unit, so that a test can put a
// flawed divider in its place.
double checkQuotient(double dividend, double divisor);

}  // namespace relax19::services
