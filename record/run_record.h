#pragma once
// The verdict on a run and its results record: one line of JSON appended
// to the file that RELAX19_RECORD names.
#include "record/run_conditions.h"
#include "record/run_verdict.h"

namespace relax19::bench {

// How long the record waits for its file's lock while another process
// holds it, in seconds, before it is given up: far longer than any run's
// write of its record holds it, short beside the run it keeps. The tests'
// short runs wait less.
extern int recordLockWaitSeconds;

// At the start of the run: the time it started.
void noteRunStart();

// Before the measured run: its count was fixed (RELAX19_SWEEPS), not
// calibrated from the rehearsal.
void noteSweepsFixed();

// After the last report line, before the pause: judges the run (its
// residuals and final solution field against the reference kernel's, its
// figures) and makes its record, then, once the report is out (in block
// mode at the finish, after the held lines), says an invalid result on
// standard error and appends the record where RELAX19_RECORD names a file
// (one that cannot be written gets a diagnostic). Neither ends the run or
// changes its status. Allocates nothing.
void judgeAndRecordRun(const RunFigures& rehearsal, const RunFigures& measured, float score,
                       const RunConditions& rehearsalConditions, const RunConditions& measuredConditions);

}  // namespace relax19::bench
