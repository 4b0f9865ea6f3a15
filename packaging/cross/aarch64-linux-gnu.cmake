# A cross build for arm64 with Debian's cross compiler (g++-aarch64-linux-gnu):
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=packaging/cross/aarch64-linux-gnu.cmake
# Libraries, headers and CMake packages come from the target's tree alone
# (Debian's /usr/aarch64-linux-gnu, and the prefixes in BRAMTOK_TARGET_PREFIXES),
# never the build machine's. Where qemu-user is installed the programs and the
# tests run under it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(target_root /usr/aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(BRAMTOK_TARGET_PREFIXES "" CACHE STRING "Prefixes that hold libraries built for the target")
set(CMAKE_FIND_ROOT_PATH ${target_root} ${BRAMTOK_TARGET_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config looks at the target's own .pc files, not the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:${target_root}/lib/pkgconfig)

find_program(BRAMTOK_QEMU qemu-aarch64 qemu-aarch64-static)
if(BRAMTOK_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BRAMTOK_QEMU} -L ${target_root})
endif()
