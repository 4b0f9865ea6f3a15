# bramtok.exe, for the Windows console: system/win32/ is configured as a
# project of its own with MinGW-w64's compiler (packaging/cross/
# x86_64-w64-mingw32.cmake), and its program copied to build/bramtok.exe.
# Without that compiler the program, its package and its tests are left out.
set(BRAMTOK_EXE "")
if(NOT BRAMTOK_BUILD_EXE)
  set(BRAMTOK_EXE_LEFT_OUT "bramtok.exe: left out, as BRAMTOK_BUILD_EXE is OFF")
elseif(CMAKE_CROSSCOMPILING)
  set(BRAMTOK_EXE_LEFT_OUT "bramtok.exe: left out of a cross build; the build machine's own "
                           "build makes it")
else()
  find_program(BRAMTOK_MINGW_CXX NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++
    DOC "MinGW-w64's g++, which builds bramtok.exe")
  find_program(BRAMTOK_MINGW_WINDRES x86_64-w64-mingw32-windres
    DOC "MinGW-w64's resource compiler, for bramtok.exe's version resource")
  if(NOT BRAMTOK_MINGW_CXX OR NOT BRAMTOK_MINGW_WINDRES)
    set(BRAMTOK_EXE_LEFT_OUT "bramtok.exe: left out, as x86_64-w64-mingw32-g++ was not found "
                             "(g++-mingw-w64-x86-64-posix); its tests are skipped")
  endif()
endif()
if(DEFINED BRAMTOK_EXE_LEFT_OUT)
  string(CONCAT BRAMTOK_EXE_LEFT_OUT ${BRAMTOK_EXE_LEFT_OUT})
  message(STATUS "${BRAMTOK_EXE_LEFT_OUT}")
  add_custom_target(windows-package
    COMMAND ${CMAKE_COMMAND} -E echo "${BRAMTOK_EXE_LEFT_OUT}"
    COMMAND ${CMAKE_COMMAND} -E false)
  return()
endif()
message(STATUS "bramtok.exe: built by ${BRAMTOK_MINGW_CXX}")

include(ExternalProject)
set(BRAMTOK_EXE ${CMAKE_BINARY_DIR}/bramtok.exe)
set(exe_build ${CMAKE_BINARY_DIR}/win32)
# The host build's sanitizers and flags are not the program's: it is built
# by its own project, with its own options, whatever the build type here.
ExternalProject_Add(bramtok_exe
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/system/win32
  BINARY_DIR ${exe_build}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/packaging/cross/x86_64-w64-mingw32.cmake
    -DCMAKE_BUILD_TYPE=Release
    -DBRAMTOK_VERSION=${PROJECT_VERSION}
    -DBRAMTOK_COPYRIGHT=${BRAMTOK_COPYRIGHT}
    -DBRAMTOK_WERROR=${BRAMTOK_WERROR}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ${CMAKE_COMMAND} -E copy_if_different ${exe_build}/bramtok.exe ${BRAMTOK_EXE}
  BUILD_BYPRODUCTS ${BRAMTOK_EXE}
  USES_TERMINAL_BUILD ON)

# build/bramtok-<version>-win64.zip: bramtok.exe, its manual and the licence.
set(BRAMTOK_WINDOWS_PACKAGE ${CMAKE_BINARY_DIR}/bramtok-${PROJECT_VERSION}-win64.zip)
set(BRAMTOK_WINDOWS_PACKAGE_SCRIPT ${CMAKE_SOURCE_DIR}/packaging/windows_package.cmake)
add_custom_target(windows-package
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${BRAMTOK_WINDOWS_PACKAGE} -DEXE=${BRAMTOK_EXE}
    -DSOURCE=${CMAKE_SOURCE_DIR} -P ${BRAMTOK_WINDOWS_PACKAGE_SCRIPT}
  VERBATIM)
add_dependencies(windows-package bramtok_exe)
