// The BIOS writes of the banner, on the console's cells at the BIOS cursor.
#pragma once

#include <stdint.h>

namespace win32 {

// Moves the console's cursor to the BIOS row and column.
void place_cursor(uint8_t row, uint8_t column);

// `count` cells from the cursor take `character`, and `attribute` as well
// where `with_attribute`; the cursor stays.
void fill_cells(uint8_t character, bool with_attribute, uint8_t attribute, uint16_t count);

// The characters from `row`, `column` on, keeping the cells' attributes; the
// cursor ends one cell past the last.
void write_characters(uint8_t row, uint8_t column, const char* characters, uint8_t count);

}  // namespace win32
