#pragma once
// The files the program writes, told apart by what they are, not by how
// they are named: a hard link, a symbolic link or another spelling of a
// name is the same file.

namespace relax19::bench {

// Before anything is opened or cut: a results record named on a file that
// the program also writes as the report, the diagnostic log or standard
// error's file ends the process with a severe diagnostic, and nothing is
// run. Not signal-safe.
void refuseSharedRecordFile();

// Whether the named file is one the diagnostics append to (the log, or the
// file TESS0 names). Not signal-safe.
bool diagnosticsWriteTo(const char* name);

}  // namespace relax19::bench
