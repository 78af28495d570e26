#include "platform/output_handle.h"

#include <cstring>
#include <initializer_list>
#include <windows.h>

// Safe in an exception handler and on the console-event thread, as the
// header asks, except where it says otherwise: each routine is one or two
// system calls on the caller's storage, nothing allocated, no lock of the
// runtime's taken.

namespace relax19::platform {
namespace {

HANDLE systemHandle(OutputHandle handle) { return reinterpret_cast<HANDLE>(handle); }
OutputHandle ownHandle(HANDLE handle) { return reinterpret_cast<OutputHandle>(handle); }

DWORD standardHandleNumber(StandardStream stream) {
    switch (stream) {
        case StandardStream::input: return STD_INPUT_HANDLE;
        case StandardStream::output: return STD_OUTPUT_HANDLE;
        case StandardStream::error: return STD_ERROR_HANDLE;
    }
    return STD_OUTPUT_HANDLE;
}

// Not inherited by commands run at the pause: the report file and the log
// are this process's own.
int openHandle(const char* name, DWORD access, DWORD disposition, OutputHandle& handle) {
    const HANDLE opened = CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    handle = ownHandle(opened);
    return opened == INVALID_HANDLE_VALUE ? static_cast<int>(GetLastError()) : 0;
}

// The handles this process opened for appending: every write of theirs
// goes to the end, whoever else writes there, so none is cut or moved.
// Filled on the run's thread before the connection's first write.
constexpr int appendHandleLimit = 4;
HANDLE appendHandles[appendHandleLimit];
int appendHandleCount = 0;

void noteAppendHandle(HANDLE handle) {
    if (appendHandleCount < appendHandleLimit) appendHandles[appendHandleCount++] = handle;
}

bool isAppendHandle(HANDLE handle) {
    for (int index = 0; index < appendHandleCount; ++index)
        if (appendHandles[index] == handle) return true;
    return false;
}

// A pipe its creator put in non-blocking mode: a write that finds it full
// takes nothing and fails nothing.
bool isNonBlockingPipe(HANDLE handle) {
    DWORD state = 0;
    return GetFileType(handle) == FILE_TYPE_PIPE &&
           GetNamedPipeHandleStateA(handle, &state, nullptr, nullptr, nullptr, nullptr, 0) && (state & PIPE_NOWAIT);
}

bool sameFile(HANDLE first, HANDLE second) {
    BY_HANDLE_FILE_INFORMATION one {};
    BY_HANDLE_FILE_INFORMATION other {};
    return GetFileType(first) == FILE_TYPE_DISK && GetFileInformationByHandle(first, &one) &&
           GetFileInformationByHandle(second, &other) && one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
           one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}

// The volume and file index of a file or folder there now.
bool identityOf(const char* name, BY_HANDLE_FILE_INFORMATION& information, DWORD& error) {
    const HANDLE file = CreateFileA(name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return false;
    }
    const bool known = GetFileInformationByHandle(file, &information);
    error = known ? 0 : GetLastError();
    CloseHandle(file);
    return known;
}

// Where a name leads, to tell two names of one file: the file itself; for
// a file not there yet, the folder it would be made in and its last name.
struct Destination {
    BY_HANDLE_FILE_INFORMATION identity;
    bool exists;
    char last[MAX_PATH];
};

bool destinationOf(const char* name, Destination& where) {
    DWORD error = 0;
    where.exists = identityOf(name, where.identity, error);
    if (where.exists) return true;
    if (error != ERROR_FILE_NOT_FOUND) return false;
    char full[MAX_PATH];
    char* last = nullptr;
    const DWORD length = GetFullPathNameA(name, sizeof full, full, &last);
    if (length == 0 || length >= sizeof full || !last || !last[0]) return false;
    lstrcpynA(where.last, last, sizeof where.last);
    *last = '\0';
    return identityOf(full, where.identity, error);
}

}  // namespace

OutputHandle standardHandle(StandardStream stream) {
    const HANDLE handle = GetStdHandle(standardHandleNumber(stream));
    // A process started without the handle has none (null).
    return handle ? ownHandle(handle) : noHandle;
}

int writeAll(OutputHandle handle, const char* bytes, std::size_t count) {
    while (count > 0) {
        const DWORD chunk = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
        DWORD written = 0;
        if (!WriteFile(systemHandle(handle), bytes, chunk, &written, nullptr)) return static_cast<int>(GetLastError());
        if (written == 0) {
            // Waits until the reader has taken some, as control-C still can.
            if (!isNonBlockingPipe(systemHandle(handle))) return ERROR_WRITE_FAULT;
            Sleep(1);
            continue;
        }
        bytes += written;
        count -= written;
    }
    return 0;
}

// A disk file whose end can be set. Wine hands a program started from a
// Unix shell its redirected standard output as a handle that has a write
// position but refuses SetEndOfFile, as it refuses every question about the
// file: such a file is written on without cuts, not ended at its first line.
bool isDiskFile(OutputHandle handle) {
    BY_HANDLE_FILE_INFORMATION information {};
    return !isAppendHandle(systemHandle(handle)) && GetFileType(systemHandle(handle)) == FILE_TYPE_DISK &&
           GetFileInformationByHandle(systemHandle(handle), &information);
}

namespace {

// The write position after moving it by nothing from `origin`.
int positionFrom(OutputHandle handle, DWORD origin, std::int64_t& position) {
    LARGE_INTEGER zero {};
    LARGE_INTEGER at {};
    if (!SetFilePointerEx(systemHandle(handle), zero, &at, origin)) return static_cast<int>(GetLastError());
    position = at.QuadPart;
    return 0;
}

}  // namespace

int writePosition(OutputHandle handle, std::int64_t& position) { return positionFrom(handle, FILE_CURRENT, position); }

int moveToEnd(OutputHandle handle, std::int64_t& position) { return positionFrom(handle, FILE_END, position); }

int cutAt(OutputHandle handle, std::int64_t position) {
    LARGE_INTEGER at {};
    at.QuadPart = position;
    if (!SetFilePointerEx(systemHandle(handle), at, nullptr, FILE_BEGIN)) return static_cast<int>(GetLastError());
    if (!SetEndOfFile(systemHandle(handle))) return static_cast<int>(GetLastError());
    return 0;
}

// Write access only: a pipe named as the report then has a reader other
// than the program, and a reader that goes is a refused write.
int openReportFile(const char* name, OutputHandle& handle) {
    return openHandle(name, GENERIC_WRITE, OPEN_ALWAYS, handle);
}

int openReportFileForAppend(const char* name, OutputHandle& handle) {
    const int error = openForAppend(name, handle);
    if (error == 0) noteAppendHandle(systemHandle(handle));
    return error;
}

int openConsoleOutput(OutputHandle& handle) {
    return openHandle("CONOUT$", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, handle);
}

bool isTerminal(OutputHandle handle) {
    DWORD mode = 0;
    return GetConsoleMode(systemHandle(handle), &mode) != 0;
}

// Append-only access: the system puts every write at the end of the file,
// whoever else appends to it meanwhile.
int openForAppend(const char* name, OutputHandle& handle) {
    return openHandle(name, FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS, handle);
}

// Write access, not append-only access: a write stopped part-way is cut
// off again, which needs the right to set the file's end.
// Read as well where it may be, so that the last byte can be looked at.
int openSharedFile(const char* name, OutputHandle& handle) {
    const int error = openHandle(name, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, handle);
    if (error != ERROR_ACCESS_DENIED) return error;
    return openHandle(name, GENERIC_WRITE, OPEN_ALWAYS, handle);
}

void closeHandle(OutputHandle handle) { CloseHandle(systemHandle(handle)); }

int writeWhole(OutputHandle handle, const char* line, std::size_t count, int& cutError) {
    cutError = 0;
    const HANDLE file = systemHandle(handle);
    LARGE_INTEGER size {};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size))
        return writeAll(handle, line + 1, count - 1);
    std::int64_t length = -1;
    if (moveToEnd(handle, length) != 0) length = -1;
    // The leading LF only after a last line that has none: a file that
    // cannot be read is taken to end with one.
    std::size_t skip = 1;
    if (length > 0) {
        char last = '\n';
        DWORD got = 0;
        OVERLAPPED at {};
        at.Offset = static_cast<DWORD>(length - 1);
        at.OffsetHigh = static_cast<DWORD>((length - 1) >> 32);
        if (ReadFile(file, &last, 1, &got, &at) && got == 1 && last != '\n') skip = 0;
        std::int64_t end = 0;
        if (moveToEnd(handle, end) != 0) length = -1;
    }
    const int error = writeAll(handle, line + skip, count - skip);
    if (error != 0 && length >= 0) cutError = cutAt(handle, length);
    return error;
}

int reopenStandardErrorForAppend(const char* name) {
    OutputHandle handle = noHandle;
    if (const int error = openForAppend(name, handle)) return error;
    // The handle it replaces stays open: it is our parent's as well, and a
    // command run at the pause may still be given it.
    if (!SetStdHandle(STD_ERROR_HANDLE, systemHandle(handle))) {
        const int error = static_cast<int>(GetLastError());
        closeHandle(handle);
        return error;
    }
    return 0;
}

int joinStandardErrorToOutput() {
    return SetStdHandle(STD_ERROR_HANDLE, GetStdHandle(STD_OUTPUT_HANDLE)) ? 0 : static_cast<int>(GetLastError());
}

// The system has no names of its own for the standard handles (the
// console's are told apart above the platform); a name can still be the
// very disk file that standard output or error writes to.
bool namesStandardStream(const char* name, StandardStream& stream) {
    const HANDLE file = CreateFileA(name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool found = false;
    for (const StandardStream candidate : {StandardStream::output, StandardStream::error}) {
        const OutputHandle standard = standardHandle(candidate);
        if (standard != noHandle && sameFile(systemHandle(standard), file)) {
            stream = candidate;
            found = true;
            break;
        }
    }
    CloseHandle(file);
    return found;
}

const char* nullDeviceName() { return "NUL"; }

bool namesSameFile(const char* first, const char* second) {
    Destination one {};
    Destination other {};
    if (!destinationOf(first, one) || !destinationOf(second, other)) return false;
    return one.identity.dwVolumeSerialNumber == other.identity.dwVolumeSerialNumber &&
           one.identity.nFileIndexHigh == other.identity.nFileIndexHigh &&
           one.identity.nFileIndexLow == other.identity.nFileIndexLow && one.exists == other.exists &&
           (one.exists || lstrcmpiA(one.last, other.last) == 0);
}

bool sameDiskFile(OutputHandle handle, OutputHandle other) {
    return GetFileType(systemHandle(handle)) == FILE_TYPE_DISK && sameFile(systemHandle(handle), systemHandle(other));
}

bool isDiskFileNamed(OutputHandle handle, const char* name) {
    const HANDLE file = CreateFileA(name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool same = sameDiskFile(handle, ownHandle(file));
    CloseHandle(file);
    return same;
}

bool namesDevice(const char* name) {
    const HANDLE file = CreateFileA(name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool device = GetFileType(file) == FILE_TYPE_CHAR;
    CloseHandle(file);
    return device;
}

bool fullPathName(const char* name, char* path, std::size_t capacity) {
    const DWORD length = GetFullPathNameA(name, static_cast<DWORD>(capacity), path, nullptr);
    return length > 0 && length < capacity;
}

OpenFailure openFailureKind(int error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH: return OpenFailure::notFound;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT: return OpenFailure::permissionDenied;
        default: return OpenFailure::other;
    }
}

// The system's message table, into the caller's buffer: nothing is
// allocated. It reads the system's message resources, which the process
// has mapped since it started.
bool systemErrorText(int error, char* text, std::size_t capacity) {
    if (capacity == 0) return false;
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                  static_cast<DWORD>(error), 0, text, static_cast<DWORD>(capacity), nullptr);
    if (length == 0 || length >= capacity) return false;
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ')) --length;
    text[length] = '\0';
    return length > 0;
}

}  // namespace relax19::platform
