# Cross build of the 32-bit Windows console program with Debian's
# g++-mingw-w64-i686-posix; its programs and tests run here under the
# 32-bit Wine (package wine32 of the i386 architecture). Its own loader,
# not the 64-bit one: that one starts a 32-bit exe through a start.exe of
# its own, which signals sent to the child never reach.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(RELAX19_MINGW_TARGET i686-w64-mingw32)
# The arithmetic in SSE2 registers, rounded to its type at every step, as
# every other build computes it; the x87 default keeps intermediates in 80
# bits and would give other bits. (Frame pointers: in CMakeLists.txt.)
set(RELAX19_MINGW_FLAGS "-msse2 -mfpmath=sse")
set(RELAX19_WINE_PACKAGE wine32:i386)
set(RELAX19_WINE_LOADER wine)
set(RELAX19_WINE_FOLDERS /usr/lib/i386-linux-gnu/wine /usr/lib/wine /opt/wine-stable/bin)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
