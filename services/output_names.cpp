/*
 * Classifies the name given for an output as a device, a file or nothing. The name is trimmed by
 * moving two pointers inwards, so nothing is copied and the result points into the caller's
 * string, which must outlive it.
 */
#include "services/output_names.h"

#include <cstdlib>
#include <cstring>

namespace relax19::services {
namespace {

char lowerCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Device names are told apart as the console system does: in any case.
bool namesDevice(const char* name, std::size_t length, const char* device) {
    // The name has no terminator at its end, so lengths are compared first: "CONS" is not taken
    // for "CON".
    if (std::strlen(device) != length) return false;
    for (std::size_t at = 0; at < length; ++at)
        if (lowerCase(name[at]) != lowerCase(device[at])) return false;
    return true;
}

}  // namespace

OutputName outputName(const char* value) {
    // An unset variable arrives here as null from getenv.
    if (!value) return {OutputKind::none, "", 0};
    const char* start = value;
    const char* end = value + std::strlen(value);
    while (start < end && (*start == ' ' || *start == '\t')) ++start;
    while (end > start && (end[-1] == ' ' || end[-1] == '\t')) --end;
    // "  nul " leaves length 3; a blank value leaves 0.
    const std::size_t length = static_cast<std::size_t>(end - start);
    OutputKind kind = OutputKind::file;
    if (length == 0)
        kind = OutputKind::none;
    else if (namesDevice(start, length, "CON") || namesDevice(start, length, "CONOUT$") ||
             namesDevice(start, length, "USER"))
        kind = OutputKind::standardOutput;
    else if (namesDevice(start, length, "ERR"))
        kind = OutputKind::standardError;
    else if (namesDevice(start, length, "NUL"))
        kind = OutputKind::nullDevice;
    return {kind, start, length};
}

OutputName outputNameOf(const char* variable) { return outputName(std::getenv(variable)); }

}  // namespace relax19::services
