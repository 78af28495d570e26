/*
 * Divides two fixed numbers, multiplies back, and issues a severe diagnostic when a remainder is
 * left.
 */
#include "services/division_check.h"

#include "services/diagnostics.h"
#include "services/env_flag.h"

namespace relax19::services {

void checkDivisionFlaw() {
    // volatile: the compiler must not fold the check away.
    volatile double dividend = 4195835.0;
    volatile double divisor = 3145727.0;
    const double quotient = checkQuotient(dividend, divisor);
    volatile double product = quotient * divisor;
    volatile double remainder = dividend - product;
    if (remainder == 0.0) return;
    // Read only after a failed check; when set, the run goes on with this processor.
    if (isEnvFlagSet("TES_RUN_FLAWED_PENTIUM")) return;
    issueDiagnostic(divisionFlaw);
}

}  // namespace relax19::services
