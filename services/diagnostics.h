#pragma once
// The DiagnosticReporter: writes a diagnostic and ends the process on a
// severe one. Signal-safe: it also reports faults from their handler.
#include "services/diagnostic_code.h"
#include "services/text_format.h"

#include <cstdint>

namespace relax19::services {

// Fills the code's message from the arguments, writes "%s (%i): %s" (and
// for a severe code a traceback) to standard error and the log file, and
// returns for severities 0 to 2. A severe code runs the finish and ends the
// process with the code as exit status.
void issueDiagnostic(DiagnosticCode code, const FormatArgument* arguments = nullptr, int count = 0);

// The same from a fault's handler: the traceback starts at the faulting
// frame found from `machineContext` (null: at the caller), or at the frame
// of code address `startPc` where that is not 0. Returns only when made
// inside exception handling under TES__IS_DEBUGGER_PRESENT.
void issueExceptionDiagnostic(DiagnosticCode code, const FormatArgument* arguments, int count,
                              const void* machineContext, std::uintptr_t startPc = 0);

// A refused write of a report connection: the system's text for the error,
// then diagnostic 38 naming the unit and file. Does not return.
[[noreturn]] void reportOutputFailure(int errorNumber, int unit, const char* fileName);

// From now on diagnostics go to standard error as the process found it
// alone, not to the log or TESS0's file: for the one that refuses those
// files as another output's.
void keepDiagnosticsOffTheirFiles();

// Set by the exception report while it handles a fault under
// TES__IS_DEBUGGER_PRESENT.
void setInsideDebuggedException(bool inside);

}  // namespace relax19::services
