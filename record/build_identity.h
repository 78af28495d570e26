#pragma once
// Which build of the program this is, for the results record.

namespace relax19::bench {

struct BuildIdentity {
    const char* version;    // the release's number, kept in the sources' VERSION file: it orders
    const char* revision;   // the repository's `git describe` when it was built
    const char* buildType;  // CMake's build type: Release, Debug, ...
    const char* compiler;   // as the compiler gives its version: "GCC 12.2.0", "GCC 12-posix", "Clang 16.0.6 (15)"
    const char* target;     // "x86-64 Linux", "i686 Windows"
    const char* tuning;     // "portable" or "native" (-march=native)
    const char* linkage;    // "static" (no library loaded but the system's own) or "dynamic"
};

const BuildIdentity& buildIdentity();

}  // namespace relax19::bench
