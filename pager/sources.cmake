# The paging core's sources, listed once for every build that compiles it:
# the main build's programs and the Windows console's project of its own.
set(PAGER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/account_byte.cpp
  ${CMAKE_CURRENT_LIST_DIR}/operands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_loop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/start_up.cpp)
