#pragma once
// Processor faults turned into severe diagnostics and exit statuses.
#include "services/diagnostic_code.h"

#include <csetjmp>
#include <csignal>
#include <cstdint>

namespace relax19::services {

// Installs reportException for the fault signals. At start-up.
void installExceptionReports();

// What a fault is, from its signal, its si_code, whether the faulting
// address lies in the stack's guard region, and the bytes of the faulting
// instruction (null when unknown).
DiagnosticCode classifyFault(int signalNumber, int signalCode, bool inStackGuard, const unsigned char* instruction);

// The handler of the fault signals. Signal-safe.
void reportException(int signalNumber, siginfo_t* information, void* machineContext);

// The noncontinuable exception that TES_GENERATE_DEBUG_EXCEPTION raises in
// place of a severe diagnostic, as SIGABRT: it comes to reportException,
// is reported as number 169, and its traceback starts at `issuedFrom`, the
// code address (less one, as the walk gives them) of the call that issued
// the diagnostic.
[[noreturn]] void raiseNoncontinuableException(std::uintptr_t issuedFrom);

// Where a breakpoint under TES__IS_DEBUGGER_PRESENT abandons the run to.
// The entry arms it around the run.
void armAbandonPoint(sigjmp_buf* point);

}  // namespace relax19::services
