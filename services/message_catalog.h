#pragma once
// The message texts of the diagnostics, by their whole code.
#include "services/diagnostic_code.h"

namespace relax19::services {

// The text for the code, with its line end; "Message not found" and a line
// feed for a code that is not in the catalog. Signal-safe.
const char* messageText(DiagnosticCode code);

// The leading text of a severity ("vexlog: severe" and so on).
const char* severityText(Severity severity);

}  // namespace relax19::services
