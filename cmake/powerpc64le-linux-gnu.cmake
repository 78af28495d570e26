# Cross build for IBM POWER Linux (ppc64le, POWER8 and later) with Debian's
# g++-powerpc64le-linux-gnu; its programs run here under qemu-user, with
# the target's libraries from the cross toolchain's own folder.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(CMAKE_CXX_COMPILER powerpc64le-linux-gnu-g++)
set(RELAX19_TARGET_ROOT /usr/powerpc64le-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${RELAX19_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-ppc64le -L ${RELAX19_TARGET_ROOT})
