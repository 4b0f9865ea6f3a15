// The 25-row BIOS screen laid over the bottom rows of the terminal: BIOS row
// r is terminal row r + R - 25 on a terminal of R rows.
#pragma once

#include <stdint.h>

namespace posix {

// A cell holds a glyph, not a control code: only printable ASCII is sent
// as it is, so that no cell can move the cursor.
inline char glyph(uint8_t character) {
  return character >= 0x20 && character < 0x7F ? static_cast<char>(character) : '?';
}

// Blank cells at attribute 07h, as the BIOS screen starts.
void reset_bios_screen();

// Brings the terminal's cursor to where the BIOS cursor is, in the default
// rendition, when video operations were the last output.
void settle_cursor();

// Text or a read follows video operations: the cursor goes where the BIOS
// left it.
void end_pause();

// After a resize or a stop during a key wait: the rows the video
// operations wrote are drawn again at the terminal's bottom. The cursor
// rested at column `rested` before the resize. Gives a key pressed while
// the terminal was asked where the cursor is now, or -1.
int redraw_after_resize(int rested);
void redraw_after_stop();

}  // namespace posix
