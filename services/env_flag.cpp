/*
 * Decides from the text of an environment variable whether a switch is on.
 */
#include "services/env_flag.h"

#include <cstdlib>

namespace relax19::services {

bool isFlagValueTrue(const char* value) {
    if (value == nullptr || value[0] == '\0') return false;
    switch (value[0]) {
        case 'T': case 't': case 'Y': case 'y': return true;
        default: break;
    }
    // Digits are only looked at, not converted, so no length overflows: "007" is true, "00" and
    // "1x" are false.
    bool nonzero = false;
    for (const char* c = value; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        if (*c != '0') nonzero = true;
    }
    return nonzero;
}

bool isEnvFlagSet(const char* name) { return isFlagValueTrue(std::getenv(name)); }

}  // namespace relax19::services
