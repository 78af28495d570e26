# Cross build of the 32-bit Windows console program with Debian's
# g++-mingw-w64-i686-posix. It is compiled and linked here, never run: the
# 64-bit Wine starts a 32-bit exe without running it, prints nothing and
# ends with status 0, which would pass for success.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(RELAX19_MINGW_TARGET i686-w64-mingw32)
# The arithmetic in SSE2 registers, rounded to its type at every step, as
# every other build computes it; the x87 default keeps intermediates in 80
# bits and would give other bits.
set(RELAX19_MINGW_FLAGS "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
