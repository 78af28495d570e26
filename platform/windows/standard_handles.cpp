#include "platform/standard_handles.h"

#include <windows.h>

namespace relax19::platform {
namespace {

bool guarded = false;
bool wasOpen[3] = {true, true, true};

bool isOpen(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    // A handle value left behind after its handle was closed is no handle.
    SetLastError(NO_ERROR);
    return GetFileType(handle) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
}

}  // namespace

// A missing standard handle stays missing: the system never hands a later
// open the number of a standard handle, so nothing needs to hold its place.
void guardStandardHandles() {
    if (guarded) return;
    guarded = true;
    wasOpen[0] = isOpen(STD_INPUT_HANDLE);
    wasOpen[1] = isOpen(STD_OUTPUT_HANDLE);
    wasOpen[2] = isOpen(STD_ERROR_HANDLE);
}

bool standardHandleWasOpen(StandardStream stream) {
    guardStandardHandles();
    return wasOpen[static_cast<int>(stream)];
}

}  // namespace relax19::platform
