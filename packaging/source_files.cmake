# The project's source files, as paths relative to the source tree: in a git
# checkout the files git tracks (a file deleted but not yet committed left
# out); in a tree that is no checkout of its own, such as an unpacked release
# tarball, every file but the version control's and those builds leave in
# the tree (build folders, Debian's build folders and logs).
#
#   include(source_files.cmake)  then  bramtok_source_files(SOURCE_DIR OUT_VAR)
#   cmake -DSOURCE=DIR [-DMATCH=REGEX] -P source_files.cmake   prints them, one a line

function(bramtok_source_files source_dir out_var)
  find_program(GIT git)
  set(toplevel "")
  if(GIT)
    execute_process(COMMAND "${GIT}" -C "${source_dir}" rev-parse --show-toplevel
      OUTPUT_VARIABLE toplevel OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  file(REAL_PATH "${source_dir}" real_source)
  if(toplevel AND IS_DIRECTORY "${toplevel}")
    file(REAL_PATH "${toplevel}" toplevel)
  endif()

  set(files "")
  if(toplevel STREQUAL real_source)
    execute_process(COMMAND "${GIT}" -C "${source_dir}" ls-files
      OUTPUT_VARIABLE listed COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" listed "${listed}")
    foreach(path IN LISTS listed)
      if(path AND EXISTS "${source_dir}/${path}")
        list(APPEND files "${path}")
      endif()
    endforeach()
  else()
    file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${real_source}" "${real_source}/*")
    # Build folders are known by their CMake cache.
    file(GLOB_RECURSE caches LIST_DIRECTORIES false RELATIVE "${real_source}"
      "${real_source}/*CMakeCache.txt")
    set(build_folders "")
    foreach(cache IN LISTS caches)
      get_filename_component(folder "${cache}" DIRECTORY)
      list(APPEND build_folders "${folder}/")
    endforeach()
    foreach(path IN LISTS found)
      if(path MATCHES "^(\\.git/|\\.git$|build/|build-[^/]*/|obj-[^/]*/)"
         OR path MATCHES "^debian/(\\.debhelper/|tmp/|bramtok/|bramtok-dbgsym/)"
         OR path MATCHES "^debian/(files|[^/]*\\.substvars|[^/]*debhelper[^/]*)$")
        continue()
      endif()
      set(in_build_folder FALSE)
      foreach(folder IN LISTS build_folders)
        string(FIND "${path}" "${folder}" at)
        if(at EQUAL 0)
          set(in_build_folder TRUE)
          break()
        endif()
      endforeach()
      if(NOT in_build_folder)
        list(APPEND files "${path}")
      endif()
    endforeach()
  endif()
  list(SORT files)
  set(${out_var} "${files}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND DEFINED SOURCE)
  bramtok_source_files("${SOURCE}" files)
  if(DEFINED MATCH)
    list(FILTER files INCLUDE REGEX "${MATCH}")
  endif()
  list(JOIN files "\n" text)
  if(text)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${text}")
  endif()
endif()
