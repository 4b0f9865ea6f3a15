// The 25-row BIOS screen laid over the bottom rows of the terminal: BIOS row
// r is terminal row r + R - 25 on a terminal of R rows. The cells are kept
// as the BIOS would hold them, so that "write character" can keep each
// cell's attribute and a pause can be drawn again; they are drawn on the
// terminal when the program is about to wait or to write text, in one go.
#pragma once

#include <stdint.h>

#include "system/posix/state.hpp"

namespace posix {

// Blank cells at attribute 07h, as the BIOS screen starts.
void reset_bios_screen();

// The BIOS operations on the cells: the cursor, and `count` cells from it
// on (they stop at the end of the BIOS row), with an attribute or keeping
// theirs.
void write_cells(uint8_t character, uint8_t attribute, uint16_t count);
void write_characters(uint8_t character, uint16_t count);

// Inline, as the next: the pager's banner is a cursor move and a character
// for each of its cells.
inline void place_bios_cursor(int row, int column) {
  state.screen.row = row;
  state.screen.column = column;
}

// One character at the cursor, keeping the cell's attribute. The cursor's
// column, set from a byte, is always within the row.
inline void write_character(uint8_t character) {
  CellsPart& screen = state.screen;
  const int row = screen.row;
  const int column = screen.column;
  if (row >= BIOS_ROWS) [[unlikely]]
    return;
  screen.cells[row][column].character = character;
  if (column >= screen.written_end[row]) screen.written_end[row] = column + 1;
  int& begin = screen.dirty_begin[row];
  int& end = screen.dirty_end[row];
  const bool none = begin == end;
  begin = none || column < begin ? column : begin;
  end = none || column >= end ? column + 1 : end;
}

// Brings the terminal's cursor to where the BIOS cursor is, in the default
// rendition, the cells written since the last drawing drawn first, when
// video operations were the last output.
void settle_cursor();

// Every row the video operations wrote is drawn again at the next
// settle_cursor, which it calls.
void redraw_written_rows();

// The rendition in force is not known: the text or the shell may have set
// one.
void forget_rendition();

}  // namespace posix
