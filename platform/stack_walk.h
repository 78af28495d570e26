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

// The first four parameters of a frame, as far as the walk can know them.
struct FrameParameters {
    bool known;
    std::uint64_t values[4];
    const char* note;  // where the values were read, or why they are not known
};

// Creates the walker's state and makes its first use. Once, at start-up.
void initStackWalk();
bool stackWalkAvailable();

// The code addresses of the calling thread's frames, innermost first, as
// return addresses less one. Without a context: leaving out the `skip`
// innermost frames above the caller of this routine. With an exception's
// processor state: from the frame in which the exception arose (its own
// address first), `skip` not used. With `parameters`, each frame's there too.
int captureFrames(std::uintptr_t* pcs, int capacity, int skip, const void* exceptionContext = nullptr,
                  FrameParameters* parameters = nullptr);

// The routines whose code lies at `pc`, one level at a time: level 0 the
// innermost, each further level the routine into which the one before was
// inlined, the last the routine that was called. Describes level `level`
// and returns how many levels there are (at least 1).
int describeFrame(std::uintptr_t pc, FrameDescription& frame, int level = 0);

// The last path component of `path`.
const char* fileNamePart(const char* path);

}  // namespace relax19::platform
