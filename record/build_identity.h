#pragma once
// Which build of the program this is, for the results record.

namespace relax19::bench {

struct BuildIdentity {
    const char* version;    // the repository's `git describe` when it was built
    const char* buildType;  // CMake's build type: Release, Debug, ...
    const char* compiler;   // "GCC 12.2.0", "Clang 16.0.6"
    const char* target;     // "x86-64 Linux", "i686 Windows"
    const char* tuning;     // "portable" or "native" (-march=native)
};

const BuildIdentity& buildIdentity();

}  // namespace relax19::bench
