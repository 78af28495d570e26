# Cross build for 64-bit RISC-V Linux (riscv64, RV64GC) with Debian's
# g++-riscv64-linux-gnu; its programs run here under qemu-user, with the
# target's libraries from the cross toolchain's own folder.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(CMAKE_CXX_COMPILER riscv64-linux-gnu-g++)
set(RELAX19_TARGET_ROOT /usr/riscv64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${RELAX19_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-riscv64 -L ${RELAX19_TARGET_ROOT})
