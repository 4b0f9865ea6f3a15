# The text filter's sources, listed once for every build that compiles it:
# the main build's library and the Windows console's project of its own.
set(TEXT_FILTER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/allow_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parser_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_filter.cpp)
