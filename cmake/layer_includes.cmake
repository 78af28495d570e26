# cmake -DSOURCE_DIR=… -DLAYER=solver -DBELOW=platform -DSTAMP=… -P layer_includes.cmake
# Fails on an include of the project's own of a folder that is neither the
# layer's own nor one of those below it (BELOW, comma-separated).
cmake_minimum_required(VERSION 3.20)
string(REPLACE "," ";" allowed "${BELOW}")
list(APPEND allowed ${LAYER})
# Every folder that holds a layer: an include of one not allowed is upward.
set(layers platform services solver report record workers run app)
file(GLOB_RECURSE sources ${SOURCE_DIR}/${LAYER}/*.cpp ${SOURCE_DIR}/${LAYER}/*.h)
set(faults "")
foreach(source ${sources})
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*" "\\1" folder "${line}")
    if(folder IN_LIST layers AND NOT folder IN_LIST allowed)
      file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
      string(APPEND faults "\n  ${name}: ${line}")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "${LAYER}/ may include only ${LAYER}/ and what lies below it (${BELOW}):${faults}")
endif()
file(WRITE ${STAMP} "")
