# Cross build of the 64-bit Windows console program with Debian's
# g++-mingw-w64-x86-64-posix; its programs and tests run here under the
# 64-bit Wine (package wine64).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(RELAX19_MINGW_TARGET x86_64-w64-mingw32)
set(RELAX19_MINGW_FLAGS "")
# Wine's 64-bit loader, asked of the package that installs it, else where
# other distributions put it.
set(RELAX19_WINE_PACKAGE wine64)
set(RELAX19_WINE_LOADER wine64)
set(RELAX19_WINE_FOLDERS /usr/lib/x86_64-linux-gnu/wine /usr/lib64/wine /opt/wine-stable/bin)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
