# Builds the Windows package at OUTPUT (cmake -DOUTPUT=... -DEXE=... -DSOURCE=... -P),
# staged in a folder beside it. Its texts have Windows' CR LF line ends.
#
#   bramtok.exe     the program
#   bramtok.txt     how to use it and its rules
#   LICENSE.txt     the licence
cmake_minimum_required(VERSION 3.25)
foreach(variable OUTPUT EXE SOURCE)
  if(NOT ${variable})
    message(FATAL_ERROR
      "usage: cmake -DOUTPUT=bramtok.zip -DEXE=bramtok.exe -DSOURCE=tree -P ${CMAKE_CURRENT_LIST_FILE}")
  endif()
endforeach()

get_filename_component(OUTPUT "${OUTPUT}" ABSOLUTE)
get_filename_component(folder "${OUTPUT}" DIRECTORY)
set(stage "${folder}/windows-package")
file(REMOVE_RECURSE "${stage}")
file(REMOVE "${OUTPUT}")
file(MAKE_DIRECTORY "${stage}")

function(copy_windows_text source target)
  file(READ "${source}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${target}" "${text}")
endfunction()

file(COPY_FILE "${EXE}" "${stage}/bramtok.exe")
copy_windows_text("${SOURCE}/doc/bramtok-windows.txt" "${stage}/bramtok.txt")
copy_windows_text("${SOURCE}/LICENSE" "${stage}/LICENSE.txt")

execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf "${OUTPUT}" --format=zip --
    bramtok.exe bramtok.txt LICENSE.txt
  WORKING_DIRECTORY "${stage}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not make ${OUTPUT}")
endif()
message(STATUS "Windows package: ${OUTPUT}")
