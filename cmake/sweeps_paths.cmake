# The fast sweeps, compiled once per instruction set. Each path is the same
# source under another name; the dispatcher picks, at start-up, the best
# path the processor can run. On x86-64 that is AVX2 with FMA where the
# processor has both, the baseline instruction set elsewhere.
set(RELAX19_SWEEPS_PATHS generic)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  list(APPEND RELAX19_SWEEPS_PATHS avx2_fma)
endif()
set(RELAX19_SWEEPS_FLAGS_generic "")
set(RELAX19_SWEEPS_FLAGS_avx2_fma -mavx2 -mfma)

add_library(relax19_sweeps_dispatch OBJECT benchmark/relax_sweeps_paths.cpp)
target_link_libraries(relax19_sweeps_dispatch PUBLIC relax19_benchmark)
# The objects themselves, so that every program linking this gets them.
add_library(relax19_sweeps INTERFACE)
target_sources(relax19_sweeps INTERFACE $<TARGET_OBJECTS:relax19_sweeps_dispatch>)
target_link_libraries(relax19_sweeps INTERFACE relax19_benchmark)
foreach(path ${RELAX19_SWEEPS_PATHS})
  add_library(relax19_sweeps_${path} OBJECT benchmark/relax_sweeps.cpp)
  target_link_libraries(relax19_sweeps_${path} PUBLIC relax19_benchmark)
  target_compile_definitions(relax19_sweeps_${path} PRIVATE RELAX19_SWEEPS_PATH=${path})
  target_compile_options(relax19_sweeps_${path} PRIVATE ${RELAX19_SWEEPS_FLAGS_${path}})
  target_sources(relax19_sweeps INTERFACE $<TARGET_OBJECTS:relax19_sweeps_${path}>)
  string(TOUPPER ${path} upper)
  target_compile_definitions(relax19_sweeps_dispatch PRIVATE RELAX19_SWEEPS_HAS_${upper}=1)
endforeach()
