# Checks that the C++ sources keep the repository's clang-format style:
#   cmake -DSOURCE=DIR -DCLANG_FORMAT=clang-format -P source_formatting.cmake
# Fails when it finds no source to check.
include(${CMAKE_CURRENT_LIST_DIR}/../packaging/source_files.cmake)
bramtok_source_files("${SOURCE}" files)
list(FILTER files INCLUDE REGEX "\\.(cpp|hpp)$")
list(LENGTH files count)
if(count EQUAL 0)
  message(FATAL_ERROR "no C++ sources found in ${SOURCE}")
endif()
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror ${files}
  WORKING_DIRECTORY "${SOURCE}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "clang-format: the files above are not in the repository's style")
endif()
message(STATUS "${count} C++ sources in the repository's style")
