#include "platform/console_input.h"

#include <windows.h>

namespace relax19::platform {

long readStandardInput(char* buffer, std::size_t capacity) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE) return 0;
    const DWORD wanted = capacity > 0x10000u ? 0x10000u : static_cast<DWORD>(capacity);
    for (;;) {
        DWORD count = 0;
        SetLastError(NO_ERROR);
        if (ReadFile(input, buffer, wanted, &count, nullptr)) {
            // A console read that control-C broke off gives nothing and
            // says so: the event's handler is ending the process, and if
            // the event was ignored the user is still to type the line.
            if (count == 0 && GetLastError() == ERROR_OPERATION_ABORTED) {
                Sleep(10);
                continue;
            }
            return static_cast<long>(count);
        }
        const DWORD error = GetLastError();
        if (error == ERROR_OPERATION_ABORTED) {
            Sleep(10);
            continue;
        }
        // A pipe handed over in non-blocking mode that has nothing yet:
        // waited on, as a blocking one would be.
        DWORD state = 0;
        if (error == ERROR_NO_DATA &&
            GetNamedPipeHandleStateA(input, &state, nullptr, nullptr, nullptr, nullptr, 0) && (state & PIPE_NOWAIT)) {
            Sleep(10);
            continue;
        }
        // The writer of a pipe has closed it: the end of the input.
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF || error == ERROR_NO_DATA) return 0;
        return -1;
    }
}

// A console that goes away ends the process through its window-CLOSE
// event; a read tells nothing more than the end of input, so
// readStandardInput never gives standardInputHungUp here.

int nextStandardInputByte(bool wait, bool& taken) {
    // A console is not looked at: what it holds was typed for whoever reads next.
    taken = false;
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE) return noNextByte;
    unsigned char byte = 0;
    DWORD count = 0;
    switch (GetFileType(input)) {
        case FILE_TYPE_PIPE:
            for (;;) {
                DWORD available = 0;
                if (!PeekNamedPipe(input, &byte, 1, &count, &available, nullptr))
                    return GetLastError() == ERROR_BROKEN_PIPE ? noNextByte : nextByteUnknown;
                if (count == 1) return byte;
                if (!wait) return nextByteUnknown;
                // Waited on as a read of a pipe handed over non-blocking is.
                Sleep(10);
            }
        case FILE_TYPE_DISK: {
            LARGE_INTEGER at {};
            const LARGE_INTEGER none {};
            if (!SetFilePointerEx(input, none, &at, FILE_CURRENT)) return nextByteUnknown;
            const BOOL read = ReadFile(input, &byte, 1, &count, nullptr);
            SetFilePointerEx(input, at, nullptr, FILE_BEGIN);
            if (!read) return nextByteUnknown;
            return count == 1 ? byte : noNextByte;
        }
        default:
            return nextByteUnknown;
    }
}

}  // namespace relax19::platform
