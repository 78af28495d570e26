#include "services/diagnostics.h"

#include "platform/bounded_text.h"
#include "platform/output_handle.h"
#include "platform/processor_exceptions.h"
#include "platform/standard_handles.h"
#include "services/env_flag.h"
#include "services/exception_report.h"
#include "services/finish.h"
#include "services/message_catalog.h"
#include "services/output_names.h"
#include "services/traceback.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace relax19::services {
namespace {

std::atomic<bool> firstDiagnosticDone {false};
std::atomic<bool> insideDebuggedException {false};
std::atomic<bool> offTheirFiles {false};
thread_local const void* faultContext = nullptr;
thread_local std::uintptr_t faultStartPc = 0;

constexpr std::size_t messageCapacity = 4096;
constexpr std::size_t composedCapacity = 24 * 1024;

// The texts of a diagnostic, reserved statically: on the stack they would
// need more than a thread started under a small stack limit has. One set
// for each diagnostic in progress at once: one thread ending the process,
// a fault inside its diagnostic, and one inside that; a diagnostic that
// finds none free writes nothing.
struct DiagnosticTexts {
    char message[messageCapacity];
    char composed[composedCapacity];
    char logName[4097];
};
constexpr int textSetCount = 4;
DiagnosticTexts textSets[textSetCount];
std::atomic<bool> textSetTaken[textSetCount];

DiagnosticTexts* takeTexts() {
    for (int set = 0; set < textSetCount; ++set) {
        bool expected = false;
        if (textSetTaken[set].compare_exchange_strong(expected, true)) return &textSets[set];
    }
    return nullptr;
}

void releaseTexts(DiagnosticTexts* texts) {
    if (texts) textSetTaken[texts - textSets].store(false);
}

// The line end the catalog's text ends with, kept however long its
// conversions make the line.
const char* lineEndOf(const char* text) {
    const std::size_t length = std::strlen(text);
    if (length >= 2 && text[length - 2] == '\r' && text[length - 1] == '\n') return "\r\n";
    if (length >= 1 && text[length - 1] == '\n') return "\n";
    return "";
}

// At the first diagnostic only: TESS0 names a file that standard error is
// reopened on, for appending; one that cannot be opened leaves it as it is,
// as does the console's name where the process has no standard output.
char standardErrorFile[4097];

void redirectStandardErrorOnce() {
    if (firstDiagnosticDone.exchange(true) || offTheirFiles.load()) return;
    const OutputName name = outputNameOf("TESS0");
    switch (name.kind) {
        case OutputKind::none:
        case OutputKind::standardError: return;
        case OutputKind::standardOutput:
            if (platform::standardHandleWasOpen(platform::StandardStream::output)) platform::joinStandardErrorToOutput();
            return;
        case OutputKind::nullDevice: platform::reopenStandardErrorForAppend(platform::nullDeviceName()); return;
        case OutputKind::file: break;
    }
    if (name.length >= sizeof standardErrorFile) return;
    platform::copyBounded(standardErrorFile, sizeof standardErrorFile, name.start, name.length);
    platform::reopenStandardErrorForAppend(standardErrorFile);
}

platform::OutputHandle standardError() { return platform::standardHandle(platform::StandardStream::error); }

// `name`: room for the log's name, which a fault's handler has no other
// place for.
void writeLog(const char* text, std::size_t length, char* name, std::size_t capacity) {
    if (offTheirFiles.load()) return;
    const OutputName log = outputNameOf("TES_DIAGNOSTIC_LOG_FILE");
    switch (log.kind) {
        case OutputKind::none:
        case OutputKind::nullDevice: return;
        case OutputKind::standardOutput:
            platform::writeAll(platform::standardHandle(platform::StandardStream::output), text, length);
            return;
        case OutputKind::standardError: platform::writeAll(standardError(), text, length); return;
        case OutputKind::file: break;
    }
    if (log.length >= capacity) return;
    platform::copyBounded(name, capacity, log.start, log.length);
    platform::OutputHandle handle = platform::noHandle;
    if (platform::openForAppend(name, handle) != 0) return;
    platform::writeAll(handle, text, length);
    platform::closeHandle(handle);
}

}  // namespace

void keepDiagnosticsOffTheirFiles() { offTheirFiles.store(true); }

void setInsideDebuggedException(bool inside) { insideDebuggedException.store(inside); }

__attribute__((noinline)) void issueDiagnostic(DiagnosticCode code, const FormatArgument* arguments, int count) {
    const Severity severity = severityOf(code);
    if (severity == severitySevere) claimProcessEnd();
    const bool debuggedException = insideDebuggedException.load();

    DiagnosticTexts* const texts = takeTexts();
    char unused[1];
    char* const message = texts ? texts->message : unused;
    char* const composed = texts ? texts->composed : unused;
    const std::size_t messageSize = texts ? messageCapacity : 1;
    const std::size_t composedSize = texts ? composedCapacity : 1;

    std::size_t messageLength = 0;
    message[0] = '\0';
    const char* const text = messageText(code);
    appendFormatted(message, messageSize, messageLength, text, arguments, count);
    keepLineEnd(message, messageSize, messageLength, lineEndOf(text));

    redirectStandardErrorOnce();

    std::size_t length = 0;
    composed[0] = '\0';
    const FormatArgument parts[] = {textArgument(severityText(severity)), numberArgument(messageNumberOf(code)),
                                    textArgument(message)};
    appendFormatted(composed, composedSize, length, "%s (%i): %s", parts, 3);

    if (severity == severitySevere) {
        if (isEnvFlagSet("TES_GENERATE_DEBUG_EXCEPTION") && code != noncontinuableException && !debuggedException) {
            if (faultContext) raiseNoncontinuableException(faultStartPc, faultContext);
            raiseNoncontinuableException(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)) - 1);
        }
        if (!isEnvFlagSet("TES_DISABLE_STACK_TRACE"))
            appendTraceback(composed, composedSize, length, faultContext, faultStartPc, 0);
    }

    if (texts) writeLog(composed, length, texts->logName, sizeof texts->logName);
    if (!isEnvFlagSet("TES_DISABLE_DIAGNOSTIC_DISPLAY")) platform::writeAll(standardError(), composed, length);

    if (severity != severitySevere || debuggedException) {
        releaseTexts(texts);
        return;
    }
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
        // The system's text, from outside: as a name is shown.
        const FormatArgument arguments[] = {textArgument("vexlog"), nameArgument(text)};
        appendFormatted(line, sizeof line, length, "%s: %s\r\n", arguments, 2);
    } else {
        const FormatArgument number = numberArgument(errorNumber);
        appendText(line, sizeof line, length, "vexlog: ");
        appendFormatted(line, sizeof line, length, "FormatMessage failed for sysmem message number %i\r\n", &number, 1);
    }
    platform::writeAll(standardError(), line, length);
    const FormatArgument arguments[] = {numberArgument(unit),
                                        fileName && fileName[0] ? nameArgument(fileName) : textArgument("\"Unknown\"")};
    issueDiagnostic(errorDuringWrite, arguments, 2);
    endProcess(static_cast<int>(errorDuringWrite));
}

}  // namespace relax19::services
