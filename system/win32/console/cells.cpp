/*
 * Writes characters and attributes straight into the console's cells at a BIOS row and column,
 * which cell_for turns into a buffer cell. place_cursor keeps the position that fill_cells later
 * starts from, so it must come first.
 */
#include "system/win32/console/cells.hpp"

#include <windows.h>

#include "system/win32/console/console.hpp"
#include "system/win32/console/window.hpp"

namespace win32 {

namespace {

constexpr uint8_t NORMAL_ATTRIBUTE = 0x07;

uint8_t cursor_row = 0;
uint8_t cursor_column = 0;

// The DOS screen's light grey on black is the console's own colours as the
// program found them.
WORD console_attribute(uint8_t attribute) {
  // Other attributes pass unchanged: the console's low attribute byte has the BIOS colour bits.
  return attribute == NORMAL_ATTRIBUTE ? console.found_attribute : attribute;
}

}  // namespace

void place_cursor(uint8_t row, uint8_t column) {
  // Kept as asked, even past the edge, so that a later fill there writes nothing.
  cursor_row = row;
  cursor_column = column;
  COORD cell;
  uint16_t left = 0;
  if (!cell_for(row, column, cell, left)) {
    // Past the window's right edge: the cursor rests on its last column.
    if (column == 0 || !cell_for(row, 0, cell, left)) return;
    cell.X = static_cast<SHORT>(cell.X + left - 1);
  }
  SetConsoleCursorPosition(console.output, cell);
}

void fill_cells(uint8_t character, bool with_attribute, uint8_t attribute, uint16_t count) {
  COORD cell;
  uint16_t left = 0;
  if (!cell_for(cursor_row, cursor_column, cell, left)) return;
  // Cut at the window's edge, as a longer fill would run on into the next row: 80 asked with 30
  // left fills 30.
  const DWORD cells = count < left ? count : left;
  DWORD done = 0;
  FillConsoleOutputCharacterA(console.output, static_cast<CHAR>(character), cells, cell, &done);
  if (with_attribute)
    FillConsoleOutputAttribute(console.output, console_attribute(attribute), cells, cell, &done);
}

void write_characters(uint8_t row, uint8_t column, const char* characters, uint8_t count) {
  COORD cell;
  uint16_t left = 0;
  if (cell_for(row, column, cell, left)) {
    const DWORD cells = count < left ? count : left;
    DWORD done = 0;
    WriteConsoleOutputCharacterA(console.output, characters, cells, cell, &done);
  }
  // Moves by the full count, even where cells were cut off.
  place_cursor(row, static_cast<uint8_t>(column + count));
}

}  // namespace win32
