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
