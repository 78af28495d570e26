#pragma once
// What a name given for one of the program's outputs stands for. The
// report (TES_PRINT), the results record (RELAX19_RECORD), the diagnostic
// log (TES_DIAGNOSTIC_LOG_FILE) and standard error's file (TESS0) take
// their names by this one rule. Signal-safe: the diagnostics read theirs
// in a fault's handler.
#include <cstddef>

namespace relax19::services {

enum class OutputKind { none, standardOutput, standardError, nullDevice, file };

struct OutputName {
    OutputKind kind;
    const char* start;  // the name, blanks at either end left out; not terminated
    std::size_t length;
};

// Blanks at either end are left out, and an empty or blank value is none:
// the system the names come from removes a variable set to nothing. The
// console's names ("CON", "CONOUT$", "USER") are standard output, "ERR"
// standard error and "NUL" the null device, in any letter case, on every
// system; anything else names a file. Null is none.
OutputName outputName(const char* value);

// The same for a variable's value.
OutputName outputNameOf(const char* variable);

}  // namespace relax19::services
