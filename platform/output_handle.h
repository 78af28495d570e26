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

// Writes every byte, looping over short counts and retrying when an
// interrupt breaks the call. Returns 0, or the error of the refused write.
int writeAll(OutputHandle handle, const char* bytes, std::size_t count);

// Whether the handle is a file on disk (one that has a write position).
bool isDiskFile(OutputHandle handle);

// The write position of a disk file. Returns 0 or an error.
int writePosition(OutputHandle handle, std::int64_t& position);

// Sets the end of the file at `position` and writes on from there, so the
// file ends with the last bytes written before it. Returns 0 or an error.
int cutAt(OutputHandle handle, std::int64_t position);

// Opens a report file for writing, created when absent, never truncated,
// positioned at its start. Not signal-safe (only on the run's thread).
int openReportFile(const char* name, OutputHandle& handle);

// Opens the console for writing: the terminal the process runs in.
int openConsoleOutput(OutputHandle& handle);

// Opens a file for appending, created when absent.
int openForAppend(const char* name, OutputHandle& handle);

void closeHandle(OutputHandle handle);

// Reopens standard error for appending on the named file; one that cannot
// be opened leaves standard error as it is. Returns 0 or an error.
int reopenStandardErrorForAppend(const char* name);

// The name of the null device, which discards what it is given.
const char* nullDeviceName();

// The full path of a file name, as the system resolves it. Not signal-safe.
bool fullPathName(const char* name, char* path, std::size_t capacity);

enum class OpenFailure { notFound, permissionDenied, other };
OpenFailure openFailureKind(int error);

// The system's own text for an error, without a line end. Returns false
// when the system has none.
bool systemErrorText(int error, char* text, std::size_t capacity);

}  // namespace relax19::platform
