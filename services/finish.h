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

// The run's own end, once its last statement is done: the finish, then
// status 0; or, where an event came while the finish ran (its held lines,
// its record), that event's status, its line written.
[[noreturn]] void endRun();

// Makes the event part of the run's own end: its status becomes the
// end's, once the finish is done; `sayIt(event)` writes its line first. False
// where the process is ending otherwise (an event's ending, a severe
// diagnostic), the run's end has taken an event already, or it is past
// the point where one can change its status. Signal-safe.
bool takeEventIntoRunEnd(int event, int status, void (*sayIt)(int event));

// Whether the run's own end has taken an event: what the finish still
// waits for (the record's lock) it then gives up. Signal-safe.
bool eventTakenIntoRunEnd();

// A step that the end of the process must not split, such as the write
// of the record and its cut back: an ending begun meanwhile on another
// thread waits for it (endProcess), and a signal that would end the
// process takes effect once it is over; a thread that comes out of it
// while another ends the process waits there for that end, and one that
// would begin it once an ending has waited for it waits there instead.
// Not nested.
// Signal-safe.
void beginUnsplitStep();
void endUnsplitStep();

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

// Ends the process at once with the status, once an unsplit step that
// another thread is in is over: no static destructors run while another
// thread may still be writing. Signal-safe.
[[noreturn]] void endProcess(int status);

}  // namespace relax19::services
