#pragma once
// The Traceback appended to a severe diagnostic. Signal-safe.
#include <cstddef>
#include <cstdint>

namespace relax19::services {

constexpr int tracebackFrameLimit = 20;

// Appends the header and one line per frame, innermost first. With a fault's
// machine context the frames begin at the faulting one, or at the frame of
// code address `startPc` where that is not 0; otherwise they begin `skip`
// frames above the caller. The verbose form under
// TES_ENABLE_VERBOSE_STACK_TRACE. Nothing when frames cannot be walked.
void appendTraceback(char* buffer, std::size_t capacity, std::size_t& length, const void* machineContext,
                     std::uintptr_t startPc, int skip);

}  // namespace relax19::services
