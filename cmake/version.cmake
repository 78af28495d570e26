# Run at build time (cmake -P): writes OUTPUT, a header defining
# RELAX19_VERSION as the number kept in the sources' VERSION file (a
# release's number: it orders) and RELAX19_REVISION as the repository's
# `git describe --always --dirty --tags` beside it, which says the very
# sources; rewritten only when it changes. VERSION, where given
# (-DRELAX19_VERSION at configure time), stands for the revision where no
# repository says it; "unknown" where neither does.
file(STRINGS "${SOURCE_DIR}/VERSION" number LIMIT_COUNT 1)
string(STRIP "${number}" number)
if(NOT number MATCHES "^[0-9]+(\\.[0-9]+)*$")
  message(FATAL_ERROR "${SOURCE_DIR}/VERSION holds no version number (digits and dots): '${number}'")
endif()
if(VERSION)
  set(revision "${VERSION}")
else()
  set(revision "unknown")
  find_program(git git)
  if(git)
    execute_process(COMMAND "${git}" -C "${SOURCE_DIR}" describe --always --dirty --tags
      OUTPUT_VARIABLE described RESULT_VARIABLE failed ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT failed AND described)
      set(revision "${described}")
    endif()
  endif()
endif()
# A C string: quotes and backslashes of the text escaped.
string(REPLACE "\\" "\\\\" revision "${revision}")
string(REPLACE "\"" "\\\"" revision "${revision}")
set(content "#define RELAX19_VERSION \"${number}\"\n#define RELAX19_REVISION \"${revision}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" existing)
endif()
if(NOT existing STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()
