#include "record/build_identity.h"

// RELAX19_VERSION and RELAX19_REVISION, written at build time by
// cmake/version.cmake.
#include "relax19_version.h"

#define RELAX19_TEXT_OF(value) #value
#define RELAX19_TEXT(value) RELAX19_TEXT_OF(value)

namespace relax19::bench {
namespace {

// The version as the compiler's --version gives it: a build of GCC may
// name itself otherwise than its major, minor and patch numbers say
// (Debian's mingw-w64 GCC is "12-posix", its macros 12.0.0).
#if defined(__clang__)
#define RELAX19_COMPILER "Clang " __clang_version__
#elif defined(__GNUC__)
#define RELAX19_COMPILER "GCC " __VERSION__
#else
#define RELAX19_COMPILER "Unknown"
#endif

#if defined(__x86_64__)
#define RELAX19_PROCESSOR "x86-64"
#elif defined(__i386__)
#define RELAX19_PROCESSOR "i686"
#elif defined(__aarch64__)
#define RELAX19_PROCESSOR "aarch64"
#elif defined(__s390x__)
#define RELAX19_PROCESSOR "s390x"
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
#define RELAX19_PROCESSOR "ppc64le"
#elif defined(__powerpc64__)
#define RELAX19_PROCESSOR "ppc64"
#elif defined(__riscv) && __riscv_xlen == 64
#define RELAX19_PROCESSOR "riscv64"
#else
#define RELAX19_PROCESSOR "Unknown"
#endif

#if defined(_WIN32)
#define RELAX19_SYSTEM "Windows"
#elif defined(__linux__)
#define RELAX19_SYSTEM "Linux"
#elif defined(__APPLE__)
#define RELAX19_SYSTEM "macOS"
#elif defined(__FreeBSD__)
#define RELAX19_SYSTEM "FreeBSD"
#else
#define RELAX19_SYSTEM "POSIX"
#endif

#if !defined(RELAX19_BUILD_TYPE)
#define RELAX19_BUILD_TYPE "Unknown"
#endif

const BuildIdentity identity {
    RELAX19_VERSION, RELAX19_REVISION, RELAX19_BUILD_TYPE, RELAX19_COMPILER, RELAX19_PROCESSOR " " RELAX19_SYSTEM,
#if defined(RELAX19_NATIVE_BUILD)
    "native",
#else
    "portable",
#endif
#if defined(RELAX19_STATIC_BUILD)
    "static",
#else
    "dynamic",
#endif
};

}  // namespace

const BuildIdentity& buildIdentity() { return identity; }

}  // namespace relax19::bench
