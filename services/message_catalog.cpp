/*
 * Maps diagnostic codes and severities to fixed text. A code is looked up in one constant table of
 * printf-style templates, while a severity goes through a switch; both have a fallback, so neither
 * lookup returns null. The results point at string literals, so a caller neither frees nor changes
 * them, and filling in the %s and %d fields is left to the caller.
 */
#include "services/message_catalog.h"

namespace relax19::services {
namespace {

struct CatalogEntry {
    DiagnosticCode code;
    const char* text;
};

// The conversions in a template fix the number, order and kind of the arguments its caller
// supplies. otherException, for example, takes two numbers, one shown in hexadecimal and one in
// decimal.
constexpr CatalogEntry catalog[] = {
    {permissionDenied, "permission to access file denied, unit %d, file %s\r\n"},
    {fileNotFound, "file not found, unit %d, file %s\r\n"},
    {openFailure, "open failure, unit %d, file %s\r\n"},
    {errorDuringWrite, "error during write, unit %d, file %s\r\n"},
    {accessViolation, "Program Exception - access violation\r\n"},
    {datatypeMisalignment, "Program Exception - datatype misalignment\r\n"},
    {breakpointException, "Program Exception - breakpoint\r\n"},
    {singleStep, "Program Exception - single step\r\n"},
    {arrayBoundsExceeded, "Program Exception - array bounds exceeded\r\n"},
    {integerDivideByZero, "Program Exception - integer divide by zero\r\n"},
    {integerOverflow, "Program Exception - integer overflow\r\n"},
    {privilegedInstruction, "Program Exception - privileged instruction\r\n"},
    {inPageError, "Program Exception - in page error\r\n"},
    {illegalInstruction, "Program Exception - illegal instruction\r\n"},
    {noncontinuableException, "Program Exception - noncontinuable exception\r\n"},
    {stackOverflow, "Program Exception - stack overflow\r\n"},
    {invalidDisposition, "Program Exception - invalid disposition\r\n"},
    {otherException, "Program Exception - exception code = 0x%lx (%ld)\r\n"},
    {consoleEventAbort, "program aborting due to %s event\r\n"},
    {divisionFlaw, "Intel Pentium fdiv flaw detected, please update the processor\r\n"},
    {recordNotWritten, "results record not written, file %s: %s\r\n"},
    {recordFileShared, "results record refused: %s and %s name the same file, file %s\r\n"},
    {workersRefused, "workers refused: %s=%s; %s\r\n"},
    {sweepsRefused, "sweeps refused: %s=%s; %s\r\n"},
    {invalidResult, "invalid result: %s; do not publish these figures\r\n"},
    {recordLockWait, "results record waits, file %s: another process holds its lock; %d s at most\r\n"},
};

}  // namespace

const char* messageText(DiagnosticCode code) {
    // Scans from the top, so the first entry would win if a code were listed twice.
    for (const CatalogEntry& entry : catalog)
        if (entry.code == code) return entry.text;
    // Ends in a bare line feed, unlike the catalog's \r\n.
    return "Message not found\n";
}

const char* severityText(Severity severity) {
    // Without a default label, a compiler can warn about an enumerator that has no case; other
    // values reach the return below.
    switch (severity) {
        case severitySuccess: return "vexlog";
        case severityInformation: return "vexlog: info";
        case severityError: return "vexlog: error";
        case severitySevere: return "vexlog: severe";
    }
    return "vexlog";
}

}  // namespace relax19::services
