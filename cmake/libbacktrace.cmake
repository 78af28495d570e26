# libbacktrace, the stack walker of the tracebacks, comes with GCC: the
# compiler says where its copy for the target is, and the header lies in
# the include folder beside it. Clang answers from the GCC installation it
# uses. -DBACKTRACE_LIBRARY and -DBACKTRACE_INCLUDE override the answer.
if(NOT BACKTRACE_LIBRARY)
  set(target_option "")
  if(CMAKE_CXX_COMPILER_TARGET)
    set(target_option "--target=${CMAKE_CXX_COMPILER_TARGET}")
  endif()
  execute_process(
    COMMAND ${CMAKE_CXX_COMPILER} ${target_option} -print-file-name=libbacktrace.a
    OUTPUT_VARIABLE answer OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  # A compiler that knows no such file prints the bare name back.
  if(IS_ABSOLUTE "${answer}" AND EXISTS "${answer}")
    get_filename_component(answer "${answer}" REALPATH)
    set(BACKTRACE_LIBRARY "${answer}" CACHE FILEPATH "libbacktrace.a of the target")
  endif()
endif()
if(BACKTRACE_LIBRARY AND NOT BACKTRACE_INCLUDE)
  get_filename_component(library_folder "${BACKTRACE_LIBRARY}" DIRECTORY)
  set(BACKTRACE_INCLUDE "${library_folder}/include" CACHE PATH "folder of libbacktrace's backtrace.h")
endif()
if(NOT EXISTS "${BACKTRACE_LIBRARY}" OR NOT EXISTS "${BACKTRACE_INCLUDE}/backtrace.h")
  message(FATAL_ERROR "relax19 needs GCC's libbacktrace for ${CMAKE_CXX_COMPILER} (in libgcc-N-dev): "
    "no libbacktrace.a with include/backtrace.h beside it was found; "
    "give -DBACKTRACE_LIBRARY=<libbacktrace.a> -DBACKTRACE_INCLUDE=<folder of backtrace.h>")
endif()

# Only its two headers: the folder beside the library also holds GCC's own
# intrinsics, which another compiler must not take for its own.
set(backtrace_headers "${CMAKE_BINARY_DIR}/libbacktrace/include")
foreach(header backtrace.h backtrace-supported.h)
  if(EXISTS "${BACKTRACE_INCLUDE}/${header}")
    configure_file("${BACKTRACE_INCLUDE}/${header}" "${backtrace_headers}/${header}" COPYONLY)
  endif()
endforeach()
add_library(relax19::libbacktrace STATIC IMPORTED)
set_target_properties(relax19::libbacktrace PROPERTIES
  IMPORTED_LOCATION "${BACKTRACE_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${backtrace_headers}")
