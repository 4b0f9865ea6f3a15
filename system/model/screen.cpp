/*
 * Keeps the text screen as one flat row-by-row array of cells with a cursor. Cell writes fill from
 * the cursor and leave it in place, while the teletype path moves it, wrapping and scrolling
 * through line_feed.
 */
#include "system/model/screen.hpp"

namespace model {

Screen::Screen(uint8_t width, uint8_t rows)
    : width_(width), rows_(rows), cells_(rows * width, Cell{' ', BLANK_ATTRIBUTE}) {}

Cell* Screen::cell_at_cursor(uint16_t offset) {
  // A column past the right edge runs on into the next row: at width 80, row 2, column 85 gives
  // index 245, which is row 3, column 5.
  const unsigned index = cursor_.row * width_ + cursor_.column + offset;
  return index < cells_.size() ? &cells_[index] : nullptr;
}

void Screen::write_cells(uint8_t character, uint8_t attribute, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) {
    if (Cell* cell = cell_at_cursor(i)) *cell = {character, attribute};
  }
}

void Screen::write_characters(uint8_t character, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) {
    if (Cell* cell = cell_at_cursor(i)) cell->character = character;
  }
}

// The teletype wraps as soon as the last column is written.
void Screen::put_glyph(uint8_t character) {
  write_characters(character, 1);
  if (++cursor_.column >= width_) {
    cursor_.column = 0;
    line_feed();
  }
}

void Screen::line_feed() {
  if (cursor_.row + 1 < rows_) {
    ++cursor_.row;
    return;
  }
  cells_.erase(cells_.begin(), cells_.begin() + width_);
  cells_.insert(cells_.end(), width_, Cell{' ', BLANK_ATTRIBUTE});
}

void Screen::teletype(uint8_t byte) {
  switch (byte) {
    case 0x07: ++bells_; return;
    case 0x08:
      if (cursor_.column > 0) --cursor_.column;
      return;
    case 0x09:
      // Puts at least one blank, so column 8 goes on to 16; a wrap to column 0 also ends the loop.
      do put_glyph(' ');
      while (cursor_.column % 8 != 0);
      return;
    case 0x0A: line_feed(); return;
    case 0x0D: cursor_.column = 0; return;
    default: put_glyph(byte); return;
  }
}

}  // namespace model
