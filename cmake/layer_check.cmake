# Two checks that a lower layer never reaches up, both run by every build
# of the program.
#
# Links a lower layer with every object it holds and nothing above it: a
# call into a higher layer leaves an undefined symbol and the build fails.
function(relax19_layer_alone layer)
  set(check relax19_${layer}_alone)
  add_executable(${check} ${CMAKE_SOURCE_DIR}/cmake/layer_alone.cpp)
  foreach(part ${ARGN})
    get_target_property(kind ${part} TYPE)
    if(kind STREQUAL "INTERFACE_LIBRARY")
      target_link_libraries(${check} PRIVATE ${part})
    else()
      target_link_libraries(${check} PRIVATE -Wl,--whole-archive ${part} -Wl,--no-whole-archive)
    endif()
  endforeach()
endfunction()

# Reads every source and header of a layer's folder (its subfolders
# included) for the project's own includes: one of a folder not named as
# below it fails the build, naming the file and the line, even where the
# header alone would have linked (a constant, an inline routine).
function(relax19_layer_includes layer)
  set(stamp ${CMAKE_BINARY_DIR}/layer_check/${layer}.checked)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${layer}/*.cpp ${CMAKE_SOURCE_DIR}/${layer}/*.h)
  list(JOIN ARGN "," below)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DLAYER=${layer} "-DBELOW=${below}" -DSTAMP=${stamp}
            -P ${CMAKE_SOURCE_DIR}/cmake/layer_includes.cmake
    DEPENDS ${sources} ${CMAKE_SOURCE_DIR}/cmake/layer_includes.cmake
    COMMENT "Checking that ${layer}/ includes nothing above it")
  add_custom_target(relax19_${layer}_includes DEPENDS ${stamp})
endfunction()
