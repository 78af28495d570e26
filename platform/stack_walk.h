#pragma once
// Call frames of the running program and what the modules say of them.
// After initStackWalk, captureFrames and describeFrame are safe in a signal
// handler: the module table and libbacktrace's state are made beforehand
// and libbacktrace reads debug data only through mmap and read.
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

// The return addresses of the calling thread's frames, innermost first,
// leaving out the `skip` innermost frames above the caller of this routine.
int captureFrames(std::uintptr_t* pcs, int capacity, int skip);

void describeFrame(std::uintptr_t pc, FrameDescription& frame);

// Whether the address lies in a module loaded at start-up, so the bytes
// there can be read. Signal-safe.
bool isInLoadedModule(std::uintptr_t address);

// The last path component of `path`.
const char* fileNamePart(const char* path);

}  // namespace relax19::platform
