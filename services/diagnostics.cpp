#include "services/diagnostics.h"

#include "platform/output_handle.h"
#include "platform/processor_exceptions.h"
#include "services/env_flag.h"
#include "services/exception_report.h"
#include "services/finish.h"
#include "services/message_catalog.h"
#include "services/traceback.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace relax19::services {
namespace {

std::atomic<bool> firstDiagnosticDone {false};
std::atomic<bool> insideDebuggedException {false};
thread_local const void* faultContext = nullptr;
thread_local std::uintptr_t faultStartPc = 0;

constexpr std::size_t messageCapacity = 4096;
constexpr std::size_t composedCapacity = 24 * 1024;

// At the first diagnostic only: TESS0 names a file that standard error is
// reopened on, for appending; one that cannot be opened leaves it as it is.
void redirectStandardErrorOnce() {
    if (firstDiagnosticDone.exchange(true)) return;
    const char* name = std::getenv("TESS0");
    if (!name || !name[0]) return;
    platform::reopenStandardErrorForAppend(name);
}

platform::OutputHandle standardError() { return platform::standardHandle(platform::StandardStream::error); }

void writeLog(const char* text, std::size_t length) {
    const char* name = std::getenv("TES_DIAGNOSTIC_LOG_FILE");
    if (!name || !name[0]) return;
    platform::OutputHandle log = platform::noHandle;
    if (platform::openForAppend(name, log) != 0) return;
    platform::writeAll(log, text, length);
    platform::closeHandle(log);
}

}  // namespace

void setInsideDebuggedException(bool inside) { insideDebuggedException.store(inside); }

__attribute__((noinline)) void issueDiagnostic(DiagnosticCode code, const FormatArgument* arguments, int count) {
    const Severity severity = severityOf(code);
    if (severity == severitySevere) claimProcessEnd();
    const bool debuggedException = insideDebuggedException.load();

    char message[messageCapacity];
    std::size_t messageLength = 0;
    message[0] = '\0';
    appendFormatted(message, sizeof message, messageLength, messageText(code), arguments, count);

    redirectStandardErrorOnce();

    char composed[composedCapacity];
    std::size_t length = 0;
    composed[0] = '\0';
    const FormatArgument parts[] = {textArgument(severityText(severity)), numberArgument(messageNumberOf(code)),
                                    textArgument(message)};
    appendFormatted(composed, sizeof composed, length, "%s (%i): %s", parts, 3);

    if (severity == severitySevere) {
        if (isEnvFlagSet("TES_GENERATE_DEBUG_EXCEPTION") && code != noncontinuableException && !debuggedException)
            raiseNoncontinuableException(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)) - 1);
        if (!isEnvFlagSet("TES_DISABLE_STACK_TRACE"))
            appendTraceback(composed, sizeof composed, length, faultContext, faultStartPc, 0);
    }

    writeLog(composed, length);
    if (!isEnvFlagSet("TES_DISABLE_DIAGNOSTIC_DISPLAY")) platform::writeAll(standardError(), composed, length);

    if (severity != severitySevere) return;
    if (debuggedException) return;
    finishRun();
    // A debugger would take the breakpoint here; without one it reaches the
    // exception report, which abandons the run.
    if (isEnvFlagSet("TES__IS_DEBUGGER_PRESENT")) platform::raiseBreakpoint();
    endProcess(static_cast<int>(code));
}

void issueExceptionDiagnostic(DiagnosticCode code, const FormatArgument* arguments, int count,
                              const void* machineContext, std::uintptr_t startPc) {
    const void* previousContext = faultContext;
    const std::uintptr_t previousStart = faultStartPc;
    faultContext = machineContext;
    faultStartPc = startPc;
    issueDiagnostic(code, arguments, count);
    faultContext = previousContext;
    faultStartPc = previousStart;
}

void reportOutputFailure(int errorNumber, int unit, const char* fileName) {
    claimProcessEnd();
    // Part of the diagnostic, so it goes where the diagnostic goes.
    redirectStandardErrorOnce();
    char line[512];
    std::size_t length = 0;
    line[0] = '\0';
    char text[384];
    if (platform::systemErrorText(errorNumber, text, sizeof text)) {
        const FormatArgument arguments[] = {textArgument("vexlog"), textArgument(text)};
        appendFormatted(line, sizeof line, length, "%s: %s\r\n", arguments, 2);
    } else {
        const FormatArgument number = numberArgument(errorNumber);
        appendText(line, sizeof line, length, "vexlog: ");
        appendFormatted(line, sizeof line, length, "FormatMessage failed for sysmem message number %i\r\n", &number, 1);
    }
    platform::writeAll(standardError(), line, length);
    const FormatArgument arguments[] = {numberArgument(unit), textArgument(fileName && fileName[0] ? fileName : "\"Unknown\"")};
    issueDiagnostic(errorDuringWrite, arguments, 2);
    endProcess(static_cast<int>(errorDuringWrite));
}

}  // namespace relax19::services
