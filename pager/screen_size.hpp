// The screen's size as the count takes it: the width and the page length,
// at start and after a pause on a screen that was resized.
#pragma once

#include <stdint.h>

#include "pager/pager_state.hpp"
#include "system/bios.hpp"

namespace pager {

// On a screen lower than a PC's the page is one line advance less than its
// rows, so that the page's first line is still in view at the banner. The
// byte taken again at the start of a page must not fill it again: one line
// advance is too few, and two on a screen of one column, where that byte
// closes a line by itself.
inline uint8_t page_length_for(uint8_t rows, uint8_t width) {
  if (rows >= PAGE_LENGTH) return PAGE_LENGTH;
  const uint8_t least = width == 1 ? MIN_PAGE_LENGTH + 1 : MIN_PAGE_LENGTH;
  return rows < least ? least : rows;
}

// Always inline: the compiler decides on inlining before it sees that the
// measure after a pause is dead code on the PC, and would leave the one at
// start a call of its own.
[[gnu::always_inline]] inline void measure_screen() {
  pager_state.screen_width = bios::get_video_mode().columns;
  const uint8_t rows = bios::screen_rows();
  pager_state.page_length = page_length_for(rows, pager_state.screen_width);
  // On a taller screen a page is still 24 line advances: the text goes on
  // from the row after it, and the banner must not lie over that row.
  pager_state.status_row = rows > PAGE_LENGTH ? static_cast<uint8_t>(rows - 1) : STATUS_ROW;
}

}  // namespace pager
