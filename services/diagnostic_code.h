#pragma once
// 32-bit diagnostic codes: severity in bits 31-30, message number in 15-0.
#include <cstdint>

namespace relax19::services {

using DiagnosticCode = std::uint32_t;

// The four values fill the two-bit field, so severityOf yields a named one for every code.
enum Severity : std::uint32_t { severitySuccess = 0, severityInformation = 1, severityError = 2, severitySevere = 3 };

// The mask keeps a large number out of the severity bits. Severe 38 gives 3 << 30 = 0xC0000000,
// joined with 0x26 to 0xC0000026.
constexpr DiagnosticCode makeCode(Severity severity, std::uint32_t number) {
    return (static_cast<std::uint32_t>(severity) << 30) | (number & 0xFFFFu);
}
constexpr Severity severityOf(DiagnosticCode code) { return static_cast<Severity>(code >> 30); }
// Shown as a signed 16-bit number.
constexpr int messageNumberOf(DiagnosticCode code) { return static_cast<std::int16_t>(code & 0xFFFFu); }

constexpr DiagnosticCode permissionDenied = makeCode(severitySevere, 9);
constexpr DiagnosticCode fileNotFound = makeCode(severitySevere, 29);
constexpr DiagnosticCode openFailure = makeCode(severitySevere, 30);
constexpr DiagnosticCode errorDuringWrite = makeCode(severitySevere, 38);       // 0xC0000026
constexpr DiagnosticCode accessViolation = makeCode(severitySevere, 157);       // 0xC000009D
constexpr DiagnosticCode datatypeMisalignment = makeCode(severitySevere, 158);
constexpr DiagnosticCode breakpointException = makeCode(severitySevere, 159);
constexpr DiagnosticCode singleStep = makeCode(severitySevere, 160);
constexpr DiagnosticCode arrayBoundsExceeded = makeCode(severitySevere, 161);
constexpr DiagnosticCode integerDivideByZero = makeCode(severitySevere, 164);
constexpr DiagnosticCode integerOverflow = makeCode(severitySevere, 165);
constexpr DiagnosticCode privilegedInstruction = makeCode(severitySevere, 166);
constexpr DiagnosticCode inPageError = makeCode(severitySevere, 167);
constexpr DiagnosticCode illegalInstruction = makeCode(severitySevere, 168);
constexpr DiagnosticCode noncontinuableException = makeCode(severitySevere, 169);
constexpr DiagnosticCode stackOverflow = makeCode(severitySevere, 170);
constexpr DiagnosticCode invalidDisposition = makeCode(severitySevere, 171);
constexpr DiagnosticCode otherException = makeCode(severitySevere, 172);
constexpr DiagnosticCode consoleEventAbort = makeCode(severityError, 200);      // 0x800000C8
constexpr DiagnosticCode divisionFlaw = makeCode(severitySevere, 201);          // 0xC00000C9
// Beside the report, never ending the run: the catalog has no level between
// an error, which returns, and a severe one, which ends the process.
constexpr DiagnosticCode recordNotWritten = makeCode(severityError, 202);
constexpr DiagnosticCode invalidResult = makeCode(severityError, 203);
// Before the run, nothing opened: a record that would share its file with
// another output of the program.
constexpr DiagnosticCode recordFileShared = makeCode(severitySevere, 204);
// Before the run, nothing swept: workers the program cannot have.
constexpr DiagnosticCode workersRefused = makeCode(severitySevere, 205);
// Said once the record's file has been locked by another process for a
// moment: the run then waits, and says why it is not over.
constexpr DiagnosticCode recordLockWait = makeCode(severityInformation, 206);
// Before the run, nothing swept: a sweep count the program cannot run.
constexpr DiagnosticCode sweepsRefused = makeCode(severitySevere, 207);

// Ties the bit layout to known values: a changed shift, severity or number stops the build here.
static_assert(errorDuringWrite == 0xC0000026u && consoleEventAbort == 0x800000C8u && divisionFlaw == 0xC00000C9u);

}  // namespace relax19::services
