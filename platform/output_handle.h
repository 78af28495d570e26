#pragma once
// The report's and the diagnostics' output handles: the standard ones, the
// console, named files. A handle is the system's own (a descriptor or a
// handle), carried opaquely above the platform. Errors are the system's
// own numbers (errno, GetLastError), 0 for success.
// Every routine here is signal-safe unless it says otherwise: the finish
// may run on the console-event thread or inside a fault handler.
#include <cstddef>
#include <cstdint>

namespace relax19::platform {

using OutputHandle = std::intptr_t;
constexpr OutputHandle noHandle = -1;

enum class StandardStream { input, output, error };

// The process's standard input, output or error as it is now (standard
// error follows reopenStandardErrorForAppend).
OutputHandle standardHandle(StandardStream stream);

// Writes every byte, looping over short counts, retrying when an
// interrupt breaks the call and waiting while a handle the process was
// given in non-blocking mode cannot take more. Returns 0, or the error of
// the refused write.
int writeAll(OutputHandle handle, const char* bytes, std::size_t count);

// Whether the handle is a file on disk written at a position of its own:
// not one opened for appending, whose every write goes to its end.
bool isDiskFile(OutputHandle handle);

// Whether the handle is a terminal (on Windows a console).
bool isTerminal(OutputHandle handle);

// Moves the write position of a disk file to its end, so nothing that
// others added since this handle's last write is written over. Returns 0
// or an error; `position` receives the end.
int moveToEnd(OutputHandle handle, std::int64_t& position);

// The write position of a disk file. Returns 0 or an error.
int writePosition(OutputHandle handle, std::int64_t& position);

// Sets the end of the file at `position` and writes on from there, so the
// file ends with the last bytes written before it. Returns 0 or an error.
int cutAt(OutputHandle handle, std::int64_t position);

// Opens a report file for writing only (never for reading: a FIFO then
// has a reader other than the program, and a gone reader is a refused
// write), created when absent, never truncated, positioned at its start.
// Waits for a FIFO's reader. Not signal-safe (only on the run's thread).
int openReportFile(const char* name, OutputHandle& handle);

// The same for a report file that is also a destination of diagnostics:
// opened for appending, so that it keeps what they put there. Not
// signal-safe.
int openReportFileForAppend(const char* name, OutputHandle& handle);

// Opens the console for writing: the terminal the process runs in.
int openConsoleOutput(OutputHandle& handle);

// Opens a file that writeWhole writes to: for writing (and reading, where
// it may be read, so that its last byte can be looked at), created when
// absent, never cut, without waiting for a FIFO's reader (none is an
// error). Not signal-safe.
int openSharedFile(const char* name, OutputHandle& handle);

// Opens a file for appending, created when absent, without waiting for
// anything: a FIFO that has no reader cannot be opened (an error). Writes
// to it then wait as to any file.
int openForAppend(const char* name, OutputHandle& handle);

void closeHandle(OutputHandle handle);

// Reopens standard error for appending on the named file; one that cannot
// be opened leaves standard error as it is. Returns 0 or an error.
int reopenStandardErrorForAppend(const char* name);

// Makes standard error write where standard output writes. Returns 0 or an
// error.
int joinStandardErrorToOutput();

// Writes a line whole or not at all to a disk file that others append to
// as well, under the lock they take (platform/file_lock.h), which the
// caller holds: at the file's end, and a write that stops part-way (a full
// disk, a size limit) is cut back to the length the file had. `line`
// begins with an LF, written only where the file's last byte is another:
// the line then starts a line of its own whatever the file held. Anything
// but a disk file is written as writeAll writes, from after that LF.
// Returns 0, or the error of the write; `cutError` receives the error of a
// cut back that failed, 0 when the file is as it was.
int writeWhole(OutputHandle handle, const char* line, std::size_t count, int& cutError);

// The name of the null device, which discards what it is given.
const char* nullDeviceName();

// Whether the name stands for one of the process's own standard streams:
// the system's name for a standard descriptor (/dev/stdout, /dev/stderr,
// /dev/stdin, /dev/fd/N, /proc/self/fd/N) while it is open, or the very
// disk file that standard output or error writes to. A report sent there
// goes through that stream, sharing its position and its append mode;
// opened anew it would be written from its start over what the stream
// put there. Not signal-safe.
bool namesStandardStream(const char* name, StandardStream& stream);

// Whether two names lead to one file: the same file reached through any
// links (on Windows the same volume and file index); where neither file is
// there yet, the same last name in the same folder, the one file that
// opening either would create. Not signal-safe.
bool namesSameFile(const char* first, const char* second);

// Whether two handles write to one disk file (a file whose content is
// kept: no device, pipe or console). Not signal-safe.
bool sameDiskFile(OutputHandle handle, OutputHandle other);

// Whether the handle writes to the disk file that the name leads to now.
// Not signal-safe.
bool isDiskFileNamed(OutputHandle handle, const char* name);

// Whether the name leads to a device (the null device, a terminal), which
// keeps nothing written to it: no file two outputs could spoil for each
// other. Not signal-safe.
bool namesDevice(const char* name);

// The full path of a file name, as the system resolves it. Not signal-safe.
bool fullPathName(const char* name, char* path, std::size_t capacity);

enum class OpenFailure { notFound, permissionDenied, other };
OpenFailure openFailureKind(int error);

// The system's own text for an error, without a line end. Returns false
// when the system has none.
bool systemErrorText(int error, char* text, std::size_t capacity);

}  // namespace relax19::platform
