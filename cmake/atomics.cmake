# Some targets' compilers (GCC 12 for RISC-V) make a one-byte atomic
# exchange a call into libatomic, which comes with GCC; there it is linked
# in whole, from its static copy where the compiler has one, so the program
# needs no library beyond the C and C++ runtimes. Its one- and two-byte
# operations are compare-and-swap loops on the word around them, without
# locks, and so safe in a signal handler.
include(CheckCXXSourceCompiles)
set(relax19_atomics_probe "
#include <atomic>
std::atomic<bool> flag {false};
int main() { return flag.exchange(true) ? 1 : 0; }
")
check_cxx_source_compiles("${relax19_atomics_probe}" RELAX19_ATOMICS_INLINE)
set(RELAX19_ATOMICS_LIBRARY "")
if(NOT RELAX19_ATOMICS_INLINE)
  execute_process(
    COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libatomic.a
    OUTPUT_VARIABLE answer OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(IS_ABSOLUTE "${answer}" AND EXISTS "${answer}")
    set(RELAX19_ATOMICS_LIBRARY "${answer}")
  else()
    set(RELAX19_ATOMICS_LIBRARY atomic)
  endif()
  set(CMAKE_REQUIRED_LIBRARIES "${RELAX19_ATOMICS_LIBRARY}")
  check_cxx_source_compiles("${relax19_atomics_probe}" RELAX19_ATOMICS_WITH_LIBRARY)
  unset(CMAKE_REQUIRED_LIBRARIES)
  if(NOT RELAX19_ATOMICS_WITH_LIBRARY)
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} makes atomic operations calls into libatomic, which it cannot link")
  endif()
endif()
