#pragma once
// Which processor exceptions the Windows side takes, and where. Within the
// Windows side of the platform only.
#include <cstdint>

namespace relax19::platform {

// Whether the vectored handler takes the exception the moment it arises,
// before any handler of a frame: the system's own codes of error severity
// (faults, the noncontinuable exception, stack overflow) and the
// misalignment, breakpoint and single-step warnings. Notifications (debug
// output, thread names) and the codes of language runtimes (a C++ throw,
// the customer bit set), which a frame's handler catches, are left to the
// frames; one that nobody catches reaches the unhandled-exception filter.
bool takenWhereItArises(std::uint32_t code);

}  // namespace relax19::platform
