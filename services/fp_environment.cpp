/*
 * Sets the calling thread's floating-point state, using the platform for precision and traps,
 * cfenv for flags and rounding.
 */
#include "services/fp_environment.h"

#include "platform/fp_control.h"

#include <cfenv>

namespace relax19::services {

void setFloatingPointEnvironment() {
    platform::setDoublePrecision();
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetround(FE_TONEAREST);
    platform::maskFloatingPointTraps();
}

}  // namespace relax19::services
