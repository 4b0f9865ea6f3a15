// What the terminal tests expect to see: the banner, rows as a terminal
// shows them, and numbered lines to page.
#pragma once

#include <stddef.h>

#include <string>

inline constexpr char BANNER[] =
    " -----------[ BRAMTOK - press any key to continue...ctl-c to exit ]-----------";

// `text` as a row of a terminal `width` columns wide shows it.
inline std::string padded(const std::string& text, int width) {
  std::string row = text;
  row.resize(static_cast<size_t>(width), ' ');
  return row;
}

// The banner as a terminal `width` columns wide shows it on its bottom row.
inline std::string banner_row(int width) {
  return padded(BANNER, width);
}

inline std::string blank_row(int width) {
  return std::string(static_cast<size_t>(width), ' ');
}

// "line 1" to "line `last`", each ended by `end`.
inline std::string numbered_lines(int first, int last, const std::string& end = "\n") {
  std::string text;
  for (int n = first; n <= last; ++n) text += "line " + std::to_string(n) + end;
  return text;
}
