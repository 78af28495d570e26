#include "platform/system_load.h"

#include <windows.h>

namespace relax19::platform {

int processorsOnline() {
    const DWORD count = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return count > 0 ? static_cast<int>(count) : -1;
}

// The mask is the process's processor group's: a process runs in one group.
int processorsAvailable() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return -1;
    int count = 0;
    for (; process != 0; process &= process - 1) ++count;
    return count > 0 ? count : -1;
}

// Windows keeps no load average.
bool readLoadAverage(double (&)[3]) { return false; }

}  // namespace relax19::platform
