#pragma once
// Call frames of the running program and what the modules say of them.
// After initStackWalk, captureFrames and describeFrame are safe in a
// signal handler and in an exception handler: what they need is made
// beforehand.
#include <cstdint>

namespace relax19::platform {

struct FrameDescription {
    char module[256];        // the module's file name, without directories; empty when unknown
    std::uintptr_t offset;   // the code address within its module
    char routine[256];       // empty when unknown
    int line;                // 0 when unknown
    char source[1024];       // the source file's full path; empty when unknown
};

// Creates the walker's state and makes its first use. Once, at start-up.
void initStackWalk();
bool stackWalkAvailable();

// The code addresses of the calling thread's frames, innermost first, as
// return addresses less one. Without a context: leaving out the `skip`
// innermost frames above the caller of this routine. With an exception's
// processor state: from the frame in which the exception arose (its own
// address first), `skip` not used.
int captureFrames(std::uintptr_t* pcs, int capacity, int skip, const void* exceptionContext = nullptr);

void describeFrame(std::uintptr_t pc, FrameDescription& frame);

// The last path component of `path`.
const char* fileNamePart(const char* path);

}  // namespace relax19::platform
