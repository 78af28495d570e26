# The fast sweeps, compiled once per instruction set. Each path is the same
# source under another name; the dispatcher picks, at start-up, the best
# path the processor can run. On x86-64 that is AVX-512 (F, VL, DQ) with
# FMA, else AVX2 with FMA, where the processor has them; on s390x the
# vector facility of z13 and later (two doubles a register) where the
# processor and the system have it; the baseline instruction set
# elsewhere (on ppc64le POWER8's, whose VSX units the generic path uses).
set(RELAX19_SWEEPS_PATHS generic)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i.86|x86)$")
  list(APPEND RELAX19_SWEEPS_PATHS avx2_fma avx512)
endif()
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "s390x")
  list(APPEND RELAX19_SWEEPS_PATHS z13)
endif()
set(RELAX19_SWEEPS_FLAGS_generic "")
set(RELAX19_SWEEPS_FLAGS_avx2_fma -mavx2 -mfma)
set(RELAX19_SWEEPS_FLAGS_avx512 -mavx512f -mavx512vl -mavx512dq -mavx2 -mfma)
set(RELAX19_SWEEPS_FLAGS_z13 -march=z13)
if(WIN32)
  # GCC keeps the Windows stack 16-byte aligned but may spill a 32- or
  # 64-byte vector there with an aligned move, which faults: the assembler
  # makes every aligned vector move an unaligned one, as fast on aligned
  # data.
  list(APPEND RELAX19_SWEEPS_FLAGS_avx2_fma -Wa,-muse-unaligned-vector-move)
  list(APPEND RELAX19_SWEEPS_FLAGS_avx512 -Wa,-muse-unaligned-vector-move)
endif()

add_library(relax19_sweeps_dispatch OBJECT solver/relax_sweeps_paths.cpp solver/relax_sweeps_waves.cpp)
set(sweeps_objects relax19_sweeps_dispatch)
foreach(path ${RELAX19_SWEEPS_PATHS})
  add_library(relax19_sweeps_${path} OBJECT solver/relax_sweeps.cpp solver/relax_sweeps_team.cpp)
  target_compile_definitions(relax19_sweeps_${path} PRIVATE RELAX19_SWEEPS_PATH=${path})
  target_compile_options(relax19_sweeps_${path} PRIVATE ${RELAX19_SWEEPS_FLAGS_${path}})
  list(APPEND sweeps_objects relax19_sweeps_${path})
  string(TOUPPER ${path} upper)
  target_compile_definitions(relax19_sweeps_dispatch PRIVATE RELAX19_SWEEPS_HAS_${upper}=1)
endforeach()
relax19_part(sweeps relax19_solver ${sweeps_objects})
