#pragma once
// The report's output handles: standard output, the terminal, named files.
// Every routine here is async-signal-safe unless it says otherwise: the
// finish may run on the console-event thread or inside a fault handler.
#include <cstddef>

namespace relax19::platform {

// Writes every byte, looping over short counts and retrying when a signal
// interrupts the call. Returns 0, or the errno of the refused write.
int writeAll(int fd, const char* bytes, std::size_t count);

// Sets the end of the file at its current write position, so that the
// file ends with the last bytes written. Returns 0 or an errno.
int cutAtWritePosition(int fd);

bool isRegularFile(int fd);

// Opens a report file for reading and writing, created when absent, never
// truncated, positioned at its start. Returns 0 and the descriptor, or an
// errno. Not signal-safe (only used on the run's thread).
int openReportFile(const char* name, int& fd);

// Opens the controlling terminal for writing. Returns 0 or an errno.
int openTerminal(int& fd);

// Opens a file for appending, created when absent. Returns 0 and the
// descriptor, or an errno.
int openForAppend(const char* name, int& fd);

}  // namespace relax19::platform
