# A cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix):
#   cmake -S system/win32 -B build-win64 -DCMAKE_TOOLCHAIN_FILE=packaging/cross/x86_64-w64-mingw32.cmake
# Libraries and headers come from MinGW-w64's tree alone. Where Wine is
# installed the program runs under it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(target_root /usr/x86_64-w64-mingw32)
# The posix flavour is the one Debian builds with C++ threads; bramtok uses
# neither, and either links statically.
find_program(CMAKE_CXX_COMPILER NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)
find_program(CMAKE_C_COMPILER NAMES x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-gcc)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH ${target_root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(BRAMTOK_WINE NAMES wine wine64)
if(BRAMTOK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BRAMTOK_WINE})
endif()
