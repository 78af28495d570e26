#include "services/exception_report.h"

#include "services/diagnostics.h"
#include "services/env_flag.h"
#include "services/finish.h"

#include <atomic>

namespace relax19::services {
namespace {

std::atomic<std::uintptr_t> raisedFrom {0};

}  // namespace

DiagnosticCode classifyException(std::uint32_t exceptionCode) {
    switch (exceptionCode & 0xFFFFu) {
        case platform::accessViolationCode & 0xFFFFu: return accessViolation;
        case platform::datatypeMisalignmentCode & 0xFFFFu: return datatypeMisalignment;
        case platform::breakpointCode & 0xFFFFu: return breakpointException;
        case platform::singleStepCode & 0xFFFFu: return singleStep;
        case platform::arrayBoundsExceededCode & 0xFFFFu: return arrayBoundsExceeded;
        case platform::integerDivideByZeroCode & 0xFFFFu: return integerDivideByZero;
        case platform::integerOverflowCode & 0xFFFFu: return integerOverflow;
        case platform::privilegedInstructionCode & 0xFFFFu: return privilegedInstruction;
        case platform::inPageErrorCode & 0xFFFFu: return inPageError;
        case platform::illegalInstructionCode & 0xFFFFu: return illegalInstruction;
        case platform::noncontinuableExceptionCode & 0xFFFFu: return noncontinuableException;
        case platform::stackOverflowCode & 0xFFFFu: return stackOverflow;
        case platform::invalidDispositionCode & 0xFFFFu: return invalidDisposition;
        default: return otherException;
    }
}

void installExceptionReports() { platform::installExceptionHandler(reportException); }

void reportException(const platform::ProcessorException& exception) {
    if (isEnvFlagSet("TES_IGNORE_EXCEPTIONS")) return;
    const DiagnosticCode code = classifyException(exception.code);
    // The exception raised in place of a diagnostic arose where that
    // diagnostic was issued, not in the routines that raised it.
    const std::uintptr_t startPc = code == noncontinuableException ? raisedFrom.exchange(0) : 0;

    const bool debugged = isEnvFlagSet("TES__IS_DEBUGGER_PRESENT");
    if (debugged && code == breakpointException) {
        if (!platform::abandonRun()) abortRun(0);
    }
    if (debugged) setInsideDebuggedException(true);
    const auto low = static_cast<std::int64_t>(exception.code & 0xFFFFu);
    const FormatArgument arguments[] = {numberArgument(low), numberArgument(low)};
    issueExceptionDiagnostic(code, arguments, code == otherException ? 2 : 0, exception.context, startPc);
    // Only under TES__IS_DEBUGGER_PRESENT does the report come back: the
    // exception goes on to the platform, as to a debugger.
    setInsideDebuggedException(false);
}

void raiseNoncontinuableException(std::uintptr_t issuedFrom) {
    raisedFrom.store(issuedFrom);
    platform::raiseNoncontinuableException();
    // Comes back only when the report did not end the process: there is
    // nothing to continue to.
    endProcess(static_cast<int>(noncontinuableException));
}

}  // namespace relax19::services
