#include "system/win32/console/window.hpp"

#include "system/win32/console/console.hpp"

namespace win32 {

namespace {

// The BIOS screen has 25 rows; a lower window shows its bottom ones.
constexpr int BIOS_ROWS = 25;

WindowSize measured = {25, 80};
bool measured_once = false;

uint8_t at_most_255(int count) {
  if (count < 1) return 1;
  return static_cast<uint8_t>(count > 255 ? 255 : count);
}

}  // namespace

WindowSize window_size() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(console.output, &info)) return measured;
  const SMALL_RECT& window = info.srWindow;
  return WindowSize{at_most_255(window.Bottom - window.Top + 1),
                    at_most_255(window.Right - window.Left + 1)};
}

WindowSize measured_size() {
  if (!measured_once) take_new_size();
  return measured;
}

bool take_new_size() {
  const WindowSize now = window_size();
  const bool changed = now.rows != measured.rows || now.columns != measured.columns;
  measured = now;
  measured_once = true;
  return changed;
}

bool cell_for(uint8_t row, uint8_t column, COORD& cell, uint16_t& left_on_row) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(console.output, &info)) return false;
  const SMALL_RECT& window = info.srWindow;
  const int rows = window.Bottom - window.Top + 1;
  const int screen_rows = rows > BIOS_ROWS ? rows : BIOS_ROWS;
  const int y = window.Bottom - (screen_rows - 1 - row);
  const int x = window.Left + column;
  if (y < window.Top || y > window.Bottom || x > window.Right) return false;
  cell = COORD{static_cast<SHORT>(x), static_cast<SHORT>(y)};
  // Up to the window's edge: a banner wider than the window must not run
  // on into the rows below it, where the next text would show it again.
  left_on_row = static_cast<uint16_t>(window.Right - x + 1);
  return true;
}

}  // namespace win32
