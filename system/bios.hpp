// The IBM PC BIOS video services (INT 10h) the pager calls, declared once.
// Each platform implements them in its own folder; the one linked in decides.
#pragma once

#include <stdint.h>

namespace bios {

// 0Fh: get current video mode.
struct VideoMode {
  uint8_t mode;     // AL
  uint8_t columns;  // AH: character columns of the mode
  uint8_t page;     // BH: active display page
};
VideoMode get_video_mode();

// Not an INT 10h service: the rows of text the screen shows. A PC's text
// modes have 25 or more (28, 43, 50 with the EGA's and VGA's smaller fonts);
// a terminal shows at most the 25 rows of the BIOS screen, and may show
// fewer.
uint8_t screen_rows();

// Not an INT 10h service: whether the screen's size may have changed since
// the pager last asked for its mode and rows. A PC's text mode stays as it
// is while the pager runs, so its answer is a constant and costs it nothing;
// a terminal window can be resized at any time.
bool screen_resized();

// 02h: set cursor position on `page`.
void set_cursor(uint8_t page, uint8_t row, uint8_t column);

// 09h: write `count` cells of `character` and `attribute` from the cursor on;
// the cursor does not move.
void write_char_attr(uint8_t page, uint8_t character, uint8_t attribute, uint16_t count);

// 0Ah: write `character` in `count` cells from the cursor on, keeping their
// attributes; the cursor does not move.
void write_char(uint8_t page, uint8_t character, uint16_t count);

// Not a service of its own: with the cursor at `row`, `column`, 0Ah with a
// count of 1 for each of `count` characters in turn, each followed by 02h
// one column further right on the row; a platform may take them at once.
void write_char_run(uint8_t page, uint8_t row, uint8_t column, const char* characters,
                    uint8_t count);

}  // namespace bios
