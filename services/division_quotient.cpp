#include "services/division_check.h"

namespace services {

double checkQuotient(double dividend, double divisor) {
    volatile double quotient = dividend / divisor;
    return quotient;
}

}  // namespace services
