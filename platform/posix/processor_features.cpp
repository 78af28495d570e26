#include "platform/processor_features.h"

#if defined(__s390x__)
#include <sys/auxv.h>
#endif

namespace relax19::platform {

bool hasVectorFacility() {
#if defined(__s390x__)
    // The kernel names the facility only where it saves the registers.
    return (getauxval(AT_HWCAP) & HWCAP_S390_VXRS) != 0;
#else
    return false;
#endif
}

}  // namespace relax19::platform
