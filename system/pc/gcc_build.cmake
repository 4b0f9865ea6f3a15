# BRAMTOK.COM when the main build's compiler is not GCC: this same project is
# configured again in a folder of its own with a GCC of the machine (g++, or
# the one BRAMTOK_COM_CXX names), and only its image is built and copied here.
# Without such a GCC the image and the tests that run it are left out.
find_program(BRAMTOK_COM_CXX NAMES g++ x86_64-linux-gnu-g++ i686-linux-gnu-g++
  DOC "The GCC (g++) that builds BRAMTOK.COM when the main compiler is not GCC")

# Sets `cc` to the C compiler beside `cxx` (for the start-up code) and
# `version` to its version when `cxx` is GCC itself, not another compiler under
# its name, and makes 16-bit code; else leaves them empty.
function(identify_gcc cxx cc version)
  set(${cc} "" PARENT_SCOPE)
  set(${version} "" PARENT_SCOPE)
  get_filename_component(directory ${cxx} DIRECTORY)
  get_filename_component(name ${cxx} NAME)
  if(NOT name MATCHES "^(.*-)?g\\+\\+(-[0-9.]+)?$")
    return()
  endif()
  set(c_compiler ${directory}/${CMAKE_MATCH_1}gcc${CMAKE_MATCH_2})
  execute_process(COMMAND ${cxx} -m16 -dM -E -x c++ /dev/null
    OUTPUT_VARIABLE macros RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR NOT EXISTS ${c_compiler} OR NOT macros MATCHES "#define __GNUC__ "
     OR macros MATCHES "#define __clang__ ")
    return()
  endif()
  execute_process(COMMAND ${cxx} -dumpfullversion
    OUTPUT_VARIABLE found_version OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${cc} ${c_compiler} PARENT_SCOPE)
  set(${version} ${found_version} PARENT_SCOPE)
endfunction()

set(com_cc "")
if(BRAMTOK_COM_CXX)
  identify_gcc(${BRAMTOK_COM_CXX} com_cc com_version)
endif()
if(NOT com_cc)
  message(STATUS "BRAMTOK.COM: left out, as it needs GCC's 16-bit code generation and no GCC "
                 "with it was found (set BRAMTOK_COM_CXX to one); the tests that run it are skipped")
  return()
endif()
message(STATUS "BRAMTOK.COM: built by GCC ${com_version} (${BRAMTOK_COM_CXX})")

include(ExternalProject)
set(com_build ${CMAKE_BINARY_DIR}/bramtok_com-gcc)
if(CMAKE_GENERATOR MATCHES "Make")
  # A make under this one's, so that it shares its jobs.
  set(build_image $(MAKE) bramtok_com)
else()
  set(build_image ${CMAKE_COMMAND} --build ${com_build} --target bramtok_com)
endif()
ExternalProject_Add(bramtok_com
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${com_build}
  PREFIX ${com_build}-steps
  CMAKE_CACHE_ARGS
    -DCMAKE_C_COMPILER:FILEPATH=${com_cc}
    -DCMAKE_CXX_COMPILER:FILEPATH=${BRAMTOK_COM_CXX}
    -DCMAKE_BUILD_TYPE:STRING=${CMAKE_BUILD_TYPE}
    -DBRAMTOK_WERROR:BOOL=${BRAMTOK_WERROR}
    -DBRAMTOK_TESTS:BOOL=OFF
  # Its configure output goes to a log, shown if it fails.
  LOG_CONFIGURE ON
  LOG_OUTPUT_ON_FAILURE ON
  BUILD_COMMAND ${build_image}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${com_build}/BRAMTOK.COM ${CMAKE_BINARY_DIR}/BRAMTOK.COM
  BUILD_BYPRODUCTS ${CMAKE_BINARY_DIR}/BRAMTOK.COM
  # Its own build knows what is out of date.
  BUILD_ALWAYS ON
  INSTALL_COMMAND "")
