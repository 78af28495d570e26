#include "services/exception_report.h"

#include "services/diagnostics.h"
#include "services/env_flag.h"
#include "services/finish.h"

#include <atomic>

namespace relax19::services {
namespace {

// What the diagnostic that the noncontinuable exception replaces would have
// started its traceback from: the code address that issued it, or the
// processor state of the fault it reported.
std::atomic<bool> raised {false};
std::atomic<std::uintptr_t> raisedFrom {0};
std::atomic<const void*> raisedContext {nullptr};

}  // namespace

DiagnosticCode classifyException(std::uint32_t exceptionCode) {
    static constexpr struct {
        std::uint32_t code;
        DiagnosticCode report;
    } reports[] = {
        {platform::accessViolationCode, accessViolation},
        {platform::datatypeMisalignmentCode, datatypeMisalignment},
        {platform::breakpointCode, breakpointException},
        {platform::singleStepCode, singleStep},
        {platform::arrayBoundsExceededCode, arrayBoundsExceeded},
        {platform::integerDivideByZeroCode, integerDivideByZero},
        {platform::integerOverflowCode, integerOverflow},
        {platform::privilegedInstructionCode, privilegedInstruction},
        {platform::inPageErrorCode, inPageError},
        {platform::illegalInstructionCode, illegalInstruction},
        {platform::noncontinuableExceptionCode, noncontinuableException},
        {platform::stackOverflowCode, stackOverflow},
        {platform::invalidDispositionCode, invalidDisposition},
    };
    for (const auto& entry : reports)
        if ((entry.code & 0xFFFFu) == (exceptionCode & 0xFFFFu)) return entry.report;
    return otherException;
}

void installExceptionReports() { platform::installExceptionHandler(reportException); }

void reportException(const platform::ProcessorException& exception) {
    if (isEnvFlagSet("TES_IGNORE_EXCEPTIONS")) return;
    const DiagnosticCode code = classifyException(exception.code);
    // The exception raised in place of a diagnostic arose where that
    // diagnostic was issued, not in the routines that raised it; in place
    // of a fault's report, where the fault arose.
    std::uintptr_t startPc = 0;
    const void* context = exception.context;
    if (code == noncontinuableException && raised.exchange(false)) {
        startPc = raisedFrom.load();
        if (const void* replaced = raisedContext.load()) context = replaced;
    }

    const bool debugged = isEnvFlagSet("TES__IS_DEBUGGER_PRESENT");
    if (debugged && code == breakpointException) {
        if (!platform::abandonRun()) abortRun(0);
    }
    if (debugged) setInsideDebuggedException(true);
    const auto low = static_cast<std::int64_t>(exception.code & 0xFFFFu);
    const FormatArgument arguments[] = {numberArgument(low), numberArgument(low)};
    issueExceptionDiagnostic(code, arguments, code == otherException ? 2 : 0, context, startPc);
    // Only under TES__IS_DEBUGGER_PRESENT does the report come back: the
    // exception goes on to the platform, as to a debugger.
    setInsideDebuggedException(false);
}

void raiseNoncontinuableException(std::uintptr_t issuedFrom, const void* faultContext) {
    raisedFrom.store(issuedFrom);
    raisedContext.store(faultContext);
    raised.store(true);
    platform::raiseNoncontinuableException();
    // Comes back only when the report did not end the process: there is
    // nothing to continue to.
    endProcess(static_cast<int>(noncontinuableException));
}

}  // namespace relax19::services
