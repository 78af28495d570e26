#pragma once
// The finish of the run and the end of the process, whoever comes first.

namespace relax19::services {

// Adds an action for the finish to run, such as the close of the report
// connection: the layers above register what must be written out, and the
// finish runs it without knowing whose it is. The table is fixed and
// small; an action beyond it is dropped. The action must be signal-safe:
// the finish may run on the console-event thread or in a fault handler.
void addFinishAction(void (*action)());

// Runs the finish actions, in the order they were added, unless none has
// been added yet. Done once: later calls return 0 at once. Returns 0.
// Signal-safe.
int finishRun();

// Runs the finish, then ends the process with `status`.
[[noreturn]] void abortRun(int status);

// Makes the calling thread the one that ends the process. A second thread
// that tries waits here until the process is gone, so that two endings
// never mix their output or their statuses. Re-entrant on one thread.
// Signal-safe.
void claimProcessEnd();

// Whether the calling thread has claimed the end of the process: an event
// taken on it now interrupts that ending. Signal-safe.
bool processEndClaimedHere();

// Whether another thread has claimed it. Signal-safe.
bool processEndClaimedElsewhere();

// Ends the process at once with the status: no static destructors run
// while another thread may still be writing. Signal-safe.
[[noreturn]] void endProcess(int status);

}  // namespace relax19::services
