#include "platform/file_lock.h"

#include <windows.h>

namespace relax19::platform {
namespace {

HANDLE systemHandle(OutputHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// One byte far beyond any file's data, so that the lock keeps no reader or
// other writer out, only the writers that take it.
OVERLAPPED lockByte() {
    OVERLAPPED at {};
    at.Offset = 0xFFFFFFFEu;
    at.OffsetHigh = 0x7FFFFFFFu;
    return at;
}

}  // namespace

// A byte-range lock belongs to its handle alone: none that a process
// inherits or that its parent holds is held for it.
FileLock tryLockFile(OutputHandle handle) {
    const HANDLE file = systemHandle(handle);
    if (GetFileType(file) != FILE_TYPE_DISK) return FileLock::none;
    OVERLAPPED at = lockByte();
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return FileLock::taken;
    return GetLastError() == ERROR_LOCK_VIOLATION ? FileLock::heldByOthers : FileLock::none;
}

void unlockFile(OutputHandle handle) {
    OVERLAPPED at = lockByte();
    UnlockFileEx(systemHandle(handle), 0, 1, 0, &at);
}

void sleepMilliseconds(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

std::uint64_t waitClockMilliseconds() { return GetTickCount64(); }

}  // namespace relax19::platform
