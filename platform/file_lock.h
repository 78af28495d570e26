#pragma once
// The lock that keeps the writers of a shared file (the results record)
// apart: taken without waiting, so that the caller decides how long to
// wait and says so. Signal-safe: the finish may take it on the
// console-event thread.
#include "platform/output_handle.h"

#include <cstdint>

namespace relax19::platform {

enum class FileLock {
    taken,         // this handle holds it now: unlockFile releases it
    heldByOthers,  // another process holds it
    // Held already on this process's behalf: through a descriptor it was
    // handed (`exec 9>>file; flock 9`, `flock file program`) or by a
    // process it was started by, which holds it while this one runs
    // (`flock -o file program`): no other writer can take it meanwhile.
    heldForUs,
    none,  // no lock to be had: not a disk file, or a file system without locks
};

// Tries once to take the lock of the disk file the handle writes to.
FileLock tryLockFile(OutputHandle handle);

void unlockFile(OutputHandle handle);

// Sleeps between two tries of the lock. Signal-safe.
void sleepMilliseconds(int milliseconds);

// A steady clock's milliseconds, for the length of a wait: the sleeps
// between tries last longer than asked on a loaded machine, so a wait
// counted in them would last longer than it says. Not the clock the run
// is timed by, which the tests' short run scripts. Signal-safe.
std::uint64_t waitClockMilliseconds();

}  // namespace relax19::platform
