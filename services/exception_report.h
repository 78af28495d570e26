#pragma once
// Processor exceptions turned into severe diagnostics and exit statuses.
#include "platform/processor_exceptions.h"
#include "services/diagnostic_code.h"

#include <cstdint>

namespace relax19::services {

// Installs reportException for every processor exception. At start-up.
void installExceptionReports();

// The report of an exception, by the low 16 bits of its code.
DiagnosticCode classifyException(std::uint32_t exceptionCode);

// Reports the exception and ends the process; returns (the exception then
// goes on to the system) under TES_IGNORE_EXCEPTIONS, and after the report
// under TES__IS_DEBUGGER_PRESENT. Signal-safe.
void reportException(const platform::ProcessorException& exception);

// The noncontinuable exception that TES_GENERATE_DEBUG_EXCEPTION raises in
// place of a severe diagnostic: it comes to reportException, is reported
// as number 169, and its traceback starts where the replaced one would
// have: at `issuedFrom`, the code address (less one, as the walk gives
// them) of the call that issued the diagnostic, or, in place of a fault's
// report, at the faulting frame of `faultContext` (then `issuedFrom` is
// that report's own start, usually 0). Signal-safe.
[[noreturn]] void raiseNoncontinuableException(std::uintptr_t issuedFrom, const void* faultContext = nullptr);

}  // namespace relax19::services
