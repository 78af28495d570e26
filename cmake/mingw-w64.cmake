# What both Windows cross builds share, with Debian's mingw-w64 compilers
# of the posix thread model (std::thread and the C++ runtime's locks over
# winpthreads). Included by the toolchain files, which set
# RELAX19_MINGW_TARGET first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${RELAX19_MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RELAX19_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${RELAX19_MINGW_TARGET}-windres)
set(RELAX19_TARGET_ROOT /usr/${RELAX19_MINGW_TARGET})
# The target's headers and libraries only: nothing of the host's may be
# taken for the target's (libiberty, libbacktrace, GoogleTest).
set(CMAKE_FIND_ROOT_PATH ${RELAX19_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Wine's debug-information reader gives routine and line from DWARF 4 and
# none from GCC 12's default DWARF 5.
set(CMAKE_C_FLAGS_INIT "-gdwarf-4 ${RELAX19_MINGW_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "-gdwarf-4 ${RELAX19_MINGW_FLAGS}")
# One static exe: it needs no DLL of the compiler's (libstdc++, libgcc,
# winpthreads) beside it, only the system's own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
