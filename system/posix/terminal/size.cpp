#include "system/posix/terminal/size.hpp"

#include <stdlib.h>
#include <sys/ioctl.h>

#include "system/posix/ending/notes.hpp"
#include "system/posix/state.hpp"

namespace posix {

namespace {

// Far beyond any terminal, and within the counts' reach.
constexpr int LARGEST_SIZE = 9999;
constexpr int UNKNOWN_TERMINAL_ROWS = 24;
constexpr int UNKNOWN_TERMINAL_COLUMNS = 80;

// The value of `name` when it is a positive decimal number, else `otherwise`.
int size_from_environment(const char* name, int otherwise) {
  const char* value = getenv(name);
  if (value == nullptr || *value == '\0') return otherwise;
  int number = 0;
  for (const char* digit = value; *digit != '\0'; ++digit) {
    if (*digit < '0' || *digit > '9') return otherwise;
    number = number * 10 + (*digit - '0');
    if (number > LARGEST_SIZE) number = LARGEST_SIZE;
  }
  return number > 0 ? number : otherwise;
}

void ask_size() {
  winsize size{};
  const bool known = ioctl(state.terminal.out, TIOCGWINSZ, &size) == 0;
  // A size the terminal does not know (0): LINES and COLUMNS say it where
  // set, else the commonest terminal's, 80 by 24, on which nothing is lost.
  state.size.rows = known && size.ws_row != 0
                        ? size.ws_row
                        : size_from_environment("LINES", UNKNOWN_TERMINAL_ROWS);
  state.size.columns = known && size.ws_col != 0
                           ? size.ws_col
                           : size_from_environment("COLUMNS", UNKNOWN_TERMINAL_COLUMNS);
  const int page_rows = size_from_environment("LINES", state.size.rows);
  const int page_columns = size_from_environment("COLUMNS", state.size.columns);
  if (page_rows != state.size.page_rows || page_columns != state.size.page_columns)
    state.size.mode_behind = true;
  state.size.page_rows = page_rows;
  state.size.page_columns = page_columns;
}

void take_mode_width() {
  const int width = state.size.page_columns;
  state.size.screen_width = static_cast<uint8_t>(width > 255 ? 255 : width);
  state.size.mode_behind = false;
}

}  // namespace

void measure_size_at_start() {
  take_resize_note();
  ask_size();
  take_mode_width();
}

bool ask_size_if_resized() {
  if (!take_resize_note()) return false;
  ask_size();
  return true;
}

bool take_new_mode_size() {
  ask_size_if_resized();
  if (!state.size.mode_behind) return false;
  take_mode_width();
  return true;
}

}  // namespace posix
