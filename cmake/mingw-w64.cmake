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

# Wine's loader of the target's width lies in Wine's library folder, not on
# the search path (the `wine` there is a wrapper that looks for the 32-bit
# Wine first and says so on every run). Asked of the package that installs
# it (RELAX19_WINE_PACKAGE, RELAX19_WINE_LOADER), else looked for in
# RELAX19_WINE_FOLDERS; -DRELAX19_WINE names another.
if(NOT RELAX19_WINE)
  execute_process(COMMAND dpkg -L ${RELAX19_WINE_PACKAGE} OUTPUT_VARIABLE wine_files ERROR_QUIET)
  string(REPLACE "\n" ";" candidates "${wine_files}")
  list(FILTER candidates INCLUDE REGEX "/${RELAX19_WINE_LOADER}$")
  foreach(folder ${RELAX19_WINE_FOLDERS})
    list(APPEND candidates ${folder}/${RELAX19_WINE_LOADER})
  endforeach()
  set(wine_loader "")
  foreach(candidate ${candidates})
    # The package also has folders of that name (its documentation's).
    if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
      set(wine_loader "${candidate}")
      break()
    endif()
  endforeach()
  set(RELAX19_WINE "${wine_loader}" CACHE FILEPATH "Wine's loader of the target's width, which runs the Windows programs here")
endif()
if(RELAX19_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${RELAX19_WINE})
endif()
