#pragma once
// Runs a command line typed at the end-of-run pause.

namespace relax19::platform {

// Hands the line to /bin/sh -c, the system's command interpreter on POSIX,
// and waits until it has finished. The child starts with default signal
// handling and nothing blocked. Its outcome, and a failure to start it,
// are not reported.
void runCommandLine(const char* commandLine);

}  // namespace relax19::platform
