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

// The columns from `begin` to `end` of `row` were written: they are drawn
// at the next settle_cursor.
inline void note_written(int row, int begin, int end) {
  CellsPart& screen = state.screen;
  if (end > screen.written_end[row]) screen.written_end[row] = end;
  const uint32_t bit = uint32_t{1} << row;
  if ((screen.dirty_rows & bit) == 0) {
    if (begin == end) return;
    screen.dirty_rows |= bit;
    screen.dirty_begin[row] = begin;
    screen.dirty_end[row] = end;
    return;
  }
  if (begin < screen.dirty_begin[row]) screen.dirty_begin[row] = begin;
  if (end > screen.dirty_end[row]) screen.dirty_end[row] = end;
}

// One character at the cursor, keeping the cell's attribute. The cursor's
// column, set from a byte, is always within the row.
inline void write_character(uint8_t character) {
  CellsPart& screen = state.screen;
  const int row = screen.row;
  const int column = screen.column;
  if (row >= BIOS_ROWS) [[unlikely]]
    return;
  screen.characters[row][column] = character;
  note_written(row, column, column + 1);
}

// Characters in a row from `row`, `column` on, each keeping its cell's
// attribute, the cursor moved one column right after each, as the columns
// of a byte count: the last leaves it past them.
void write_character_run(int row, int column, const char* characters, int count);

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
