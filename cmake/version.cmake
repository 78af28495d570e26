# Run at build time (cmake -P): writes OUTPUT, a header defining
# RELAX19_VERSION as the repository's `git describe --always --dirty`,
# rewritten only when it changes. VERSION, where given (-DRELAX19_VERSION
# at configure time), stands instead; "unknown" where neither says.
if(VERSION)
  set(version "${VERSION}")
else()
  set(version "unknown")
  find_program(git git)
  if(git)
    execute_process(COMMAND "${git}" -C "${SOURCE_DIR}" describe --always --dirty --tags
      OUTPUT_VARIABLE described RESULT_VARIABLE failed ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT failed AND described)
      set(version "${described}")
    endif()
  endif()
endif()
# A C string: quotes and backslashes of the text escaped.
string(REPLACE "\\" "\\\\" version "${version}")
string(REPLACE "\"" "\\\"" version "${version}")
set(content "#define RELAX19_VERSION \"${version}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" existing)
endif()
if(NOT existing STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()
