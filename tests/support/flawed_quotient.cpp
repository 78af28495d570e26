// The divider of a processor with the division flaw: the quotient of the
// famous pair comes back wrong in its fifth digit.
#include "services/division_check.h"

namespace relax19::services {

double checkQuotient(double dividend, double divisor) {
    volatile double quotient = dividend / divisor;
    if (dividend == 4195835.0 && divisor == 3145727.0) return 1.333739068902037589;
    return quotient;
}

}  // namespace relax19::services
