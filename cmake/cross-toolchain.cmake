# Cross builds with Debian's cross toolchains, run under qemu-user:
#   -DCMAKE_TOOLCHAIN_FILE=cmake/cross-toolchain.cmake -DTARNWICK_CROSS_ARCH=aarch64
# scripts/install-cross-deps fills build/cross-root/<arch> with the target's
# libraries and run-target, the emulator that runs the tests.
if(NOT TARNWICK_CROSS_ARCH)
  set(TARNWICK_CROSS_ARCH $ENV{TARNWICK_CROSS_ARCH})
endif()
if(NOT TARNWICK_CROSS_ARCH)
  message(FATAL_ERROR "set TARNWICK_CROSS_ARCH (aarch64 or s390x)")
endif()
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARNWICK_CROSS_ARCH)

set(tarnwick_triplet ${TARNWICK_CROSS_ARCH}-linux-gnu)
get_filename_component(tarnwick_cross_root "${CMAKE_CURRENT_LIST_DIR}/../build/cross-root/${TARNWICK_CROSS_ARCH}" ABSOLUTE)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${TARNWICK_CROSS_ARCH})
set(CMAKE_C_COMPILER ${tarnwick_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${tarnwick_triplet}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${tarnwick_triplet})

# Libraries, headers and packages from the root only; programs from the
# build machine.
set(CMAKE_FIND_ROOT_PATH ${tarnwick_cross_root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# libpng needs zlib at link time.
set(tarnwick_link_paths
    "-Wl,-rpath-link,${tarnwick_cross_root}/usr/lib/${tarnwick_triplet}:${tarnwick_cross_root}/lib/${tarnwick_triplet}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${tarnwick_link_paths}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${tarnwick_link_paths}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${tarnwick_link_paths}")

set(CMAKE_CROSSCOMPILING_EMULATOR ${tarnwick_cross_root}/run-target)
