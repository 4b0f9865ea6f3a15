// The BIOS video operations on a POSIX terminal: the cells are kept as the
// BIOS holds them and drawn when the program waits or writes text again.
#include "system/bios.hpp"

#include "system/posix/screen/cells.hpp"
#include "system/posix/screen/text.hpp"
#include "system/posix/state.hpp"
#include "system/posix/terminal/size.hpp"

namespace bios {

using posix::state;

VideoMode get_video_mode() {
  // Mode 3, colour text; the columns are the terminal's, as last taken.
  return VideoMode{3, state.size.screen_width, 0};
}

uint8_t screen_rows() {
  // The terminal's (or LINES), as last asked; a taller
  // terminal shows the 25 rows of the BIOS screen on its bottom rows.
  const int rows = state.size.page_rows;
  return static_cast<uint8_t>(rows > posix::BIOS_ROWS ? posix::BIOS_ROWS : rows);
}

bool screen_resized() {
  return posix::take_new_mode_size();
}

void set_cursor(uint8_t /*page*/, uint8_t row, uint8_t column) {
  posix::begin_pause();
  posix::place_bios_cursor(row, column);
}

void write_char_attr(uint8_t /*page*/, uint8_t character, uint8_t attribute, uint16_t count) {
  posix::begin_pause();
  posix::write_cells(character, attribute, count);
}

void write_char(uint8_t /*page*/, uint8_t character, uint16_t count) {
  posix::begin_pause();
  if (count == 1) return posix::write_character(character);
  posix::write_characters(character, count);
}

void write_char_run(uint8_t /*page*/, uint8_t row, uint8_t column, const char* characters,
                    uint8_t count) {
  posix::begin_pause();
  posix::write_character_run(row, column, characters, count);
}

}  // namespace bios
