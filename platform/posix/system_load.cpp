#include "platform/system_load.h"

#include <cstdlib>
#include <sched.h>
#include <unistd.h>

namespace relax19::platform {

int processorsOnline() {
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : -1;
}

int processorsAvailable() {
#if defined(__linux__)
    // Room for 8192 processors, reserved statically: a mask the kernel
    // finds too small is an error, not a count.
    static cpu_set_t mask[8192 / CPU_SETSIZE > 0 ? 8192 / CPU_SETSIZE : 1];
    if (sched_getaffinity(0, sizeof mask, mask) != 0) return -1;
    const int count = CPU_COUNT_S(sizeof mask, mask);
    return count > 0 ? count : -1;
#else
    return -1;
#endif
}

bool readLoadAverage(double (&average)[3]) { return getloadavg(average, 3) == 3; }

}  // namespace relax19::platform
