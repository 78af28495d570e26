# GoogleTest: the system's, or built here from its sources (Debian's
# googletest package) with the project's own compiler, as a cross build
# needs for its target.
set(RELAX19_GTEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest sources, used where no built one is found")
if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest QUIET)
endif()
if(NOT GTest_FOUND)
  if(NOT EXISTS "${RELAX19_GTEST_SOURCE}/CMakeLists.txt")
    message(FATAL_ERROR "relax19's tests need GoogleTest: install libgtest-dev and libgmock-dev (Debian/Ubuntu), "
      "gtest-devel and gmock-devel (Fedora), or give -DRELAX19_GTEST_SOURCE=<its sources>")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory("${RELAX19_GTEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
  # Not ours to keep free of warnings.
  foreach(target gtest gtest_main)
    set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS -w)
    if(NOT TARGET GTest::${target})
      add_library(GTest::${target} ALIAS ${target})
    endif()
  endforeach()
endif()
