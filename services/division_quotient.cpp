/*
 * Divides, and passes the quotient through a volatile double to drop excess precision.
 */
#include "services/division_check.h"

namespace relax19::services {

double checkQuotient(double dividend, double divisor) {
    volatile double quotient = dividend / divisor;
    return quotient;
}

}  // namespace relax19::services
