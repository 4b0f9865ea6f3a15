// The BIOS video operations on the Windows console: the window is the
// screen, its bottom row the BIOS screen's, and the cells are written at once.
#include "system/bios.hpp"

#include "system/win32/console/cells.hpp"
#include "system/win32/console/text_output.hpp"
#include "system/win32/console/window.hpp"

namespace bios {

VideoMode get_video_mode() {
  // Mode 3, colour text; the columns are the window's, as last taken.
  return VideoMode{3, win32::measured_size().columns, 0};
}

uint8_t screen_rows() {
  return win32::measured_size().rows;
}

bool screen_resized() {
  return win32::take_new_size();
}

// Each write first shows the text before it, which the cells must follow.
void set_cursor(uint8_t /*page*/, uint8_t row, uint8_t column) {
  win32::flush_text_before_cells();
  win32::place_cursor(row, column);
}

void write_char_attr(uint8_t /*page*/, uint8_t character, uint8_t attribute, uint16_t count) {
  win32::flush_text_before_cells();
  win32::fill_cells(character, true, attribute, count);
}

void write_char(uint8_t /*page*/, uint8_t character, uint16_t count) {
  win32::flush_text_before_cells();
  win32::fill_cells(character, false, 0, count);
}

void write_char_run(uint8_t /*page*/, uint8_t row, uint8_t column, const char* characters,
                    uint8_t count) {
  win32::flush_text_before_cells();
  win32::write_characters(row, column, characters, count);
}

}  // namespace bios
