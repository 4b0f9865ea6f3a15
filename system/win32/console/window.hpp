// The console window as the BIOS screen: its rows and columns are the
// window's (srWindow), read afresh at each page, since a resize need not
// send an event. The BIOS screen's bottom row is the window's bottom row.
#pragma once

#include <stdint.h>
#include <windows.h>

namespace win32 {

struct WindowSize {
  uint8_t rows;
  uint8_t columns;
};

// The window's size now, each side at most 255.
WindowSize window_size();

// The size the pager last took: start_up's, or the page's after a resize.
WindowSize measured_size();

// Takes the window's size now for the next page; true when it changed.
bool take_new_size();

// The screen buffer's cell for a BIOS `row` and `column`, and how many cells
// are left on its row from there. No cell (false) off the window.
bool cell_for(uint8_t row, uint8_t column, COORD& cell, uint16_t& left_on_row);

}  // namespace win32
