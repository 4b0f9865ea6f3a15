// The PC's text screen: 25 rows of character and attribute cells, or more
// in the EGA's and VGA's taller modes, one cursor, the BIOS cell writes and
// the console's teletype.
#pragma once

#include <cstdint>
#include <vector>

namespace model {

struct Cell {
  uint8_t character;
  uint8_t attribute;
  bool operator==(const Cell&) const = default;
};

struct Cursor {
  uint8_t row;
  uint8_t column;  // may lie past the right edge after a BIOS set cursor
  bool operator==(const Cursor&) const = default;
};

inline constexpr uint8_t SCREEN_ROWS = 25;  // of every text mode of an MDA or a CGA
inline constexpr uint8_t BLANK_ATTRIBUTE = 0x07;

class Screen {
 public:
  explicit Screen(uint8_t width, uint8_t rows = SCREEN_ROWS);

  uint8_t width() const { return width_; }
  uint8_t rows() const { return rows_; }
  const Cell& cell(uint8_t row, uint8_t column) const { return cells_[row * width_ + column]; }
  Cursor cursor() const { return cursor_; }
  unsigned bells() const { return bells_; }
  bool operator==(const Screen&) const = default;

  void set_cursor(uint8_t row, uint8_t column) { cursor_ = {row, column}; }
  // From the cursor on, in video memory order; cells past the screen's end
  // are not shown. The cursor does not move.
  void write_cells(uint8_t character, uint8_t attribute, uint16_t count);
  void write_characters(uint8_t character, uint16_t count);
  // The console device's output of one byte.
  void teletype(uint8_t byte);

 private:
  Cell* cell_at_cursor(uint16_t offset);
  void put_glyph(uint8_t character);
  void line_feed();

  uint8_t width_;            // columns of the video mode, 1 to 255
  uint8_t rows_;             // 25 to 255
  std::vector<Cell> cells_;  // rows_ * width_, row by row
  Cursor cursor_{0, 0};
  unsigned bells_ = 0;  // BEL bytes sounded
};

}  // namespace model
