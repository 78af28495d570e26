#pragma once
// The finish of the run and the end of the process, whoever comes first.

namespace services {

// Closes the report connection, writing out what its block holds, unless a
// statement is using it. Done once: later calls return 0 at once. Returns 0.
int finishRun();

// Runs the finish, then ends the process with `status`.
[[noreturn]] void abortRun(int status);

// Makes the calling thread the one that ends the process. A second thread
// that tries waits here until the process is gone, so that two endings
// never mix their output or their statuses. Re-entrant on one thread.
// Signal-safe.
void claimProcessEnd();

// Ends the process at once with the status: no static destructors run
// while another thread may still be writing. Signal-safe.
[[noreturn]] void endProcess(int status);

}  // namespace services
