# Cross build of the 64-bit Windows console program with Debian's
# g++-mingw-w64-x86-64-posix; its programs and tests run here under the
# 64-bit Wine (package wine64).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(RELAX19_MINGW_TARGET x86_64-w64-mingw32)
set(RELAX19_MINGW_FLAGS "")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

# Wine's loader lies in Wine's library folder, not on the search path (the
# `wine` there is a wrapper that looks for the 32-bit Wine first and says
# so on every run). Asked of the package that installs it; -DRELAX19_WINE
# names another.
if(NOT RELAX19_WINE)
  execute_process(COMMAND dpkg -L wine64 OUTPUT_VARIABLE wine_files ERROR_QUIET)
  string(REGEX MATCHALL "[^\n]*/wine64" candidates "${wine_files}")
  # Elsewhere, the folders other distributions put it in.
  list(APPEND candidates /usr/lib/x86_64-linux-gnu/wine/wine64 /usr/lib64/wine/wine64 /opt/wine-stable/bin/wine64)
  set(wine_loader "")
  foreach(candidate ${candidates})
    # The package also has folders of that name (its documentation's).
    if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
      set(wine_loader "${candidate}")
      break()
    endif()
  endforeach()
  set(RELAX19_WINE "${wine_loader}" CACHE FILEPATH "Wine's 64-bit loader, which runs the Windows programs here")
endif()
if(RELAX19_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${RELAX19_WINE})
endif()
