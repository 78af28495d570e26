#pragma once
// Runs a command line typed at the end-of-run pause.

namespace relax19::platform {

// Hands the line to the system's command interpreter and waits until it
// has finished. The child starts with the default handling of every event
// and fault. Its outcome, and a failure to start it, are not reported.
void runCommandLine(const char* commandLine);

}  // namespace relax19::platform
