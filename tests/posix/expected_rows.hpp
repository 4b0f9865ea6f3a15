// What the terminal tests expect to see: the banner, rows as a terminal
// shows them, and numbered lines to page.
#pragma once

#include <stddef.h>

#include <cctype>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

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

// Lines of 70 bytes marked at both ends, "A0001 ... Z0001": a terminal
// narrower than 70 columns shows each on two rows, and either can be lost.
inline std::string marked_lines(int count) {
  std::string text;
  for (int n = 1; n <= count; ++n) {
    char ends[2][16];
    std::snprintf(ends[0], sizeof ends[0], "A%04d", n);
    std::snprintf(ends[1], sizeof ends[1], "Z%04d", n);
    text += ends[0] + std::string(60, '.') + ends[1] + "\n";
  }
  return text;
}

// The marks of marked_lines that were on the screen at some pause.
class MarksSeen {
 public:
  // The screen's rows but the bottom one, where the banner is.
  void look_at(const std::vector<std::string>& screen) {
    for (size_t row = 0; row + 1 < screen.size(); ++row) {
      const std::string& cells = screen[row];
      for (size_t at = 0; at + 5 <= cells.size(); ++at) {
        if ((cells[at] == 'A' || cells[at] == 'Z') &&
            isdigit(static_cast<unsigned char>(cells[at + 1])))
          seen_.insert(cells.substr(at, 5));
      }
    }
  }

  // How many marks of the first `count` lines never were.
  int never_seen(int count) const {
    int unseen = 0;
    for (int n = 1; n <= count; ++n) {
      for (const char end : {'A', 'Z'}) {
        char mark[16];
        std::snprintf(mark, sizeof mark, "%c%04d", end, n);
        unseen += seen_.count(mark) == 0 ? 1 : 0;
      }
    }
    return unseen;
  }

 private:
  std::set<std::string> seen_;
};
