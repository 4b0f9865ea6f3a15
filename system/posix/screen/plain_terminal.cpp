#include "system/posix/screen/plain_terminal.hpp"

#include <stdlib.h>
#include <string.h>

#include "system/posix/screen/cells.hpp"
#include "system/posix/screen/output.hpp"
#include "system/posix/screen/sequences.hpp"
#include "system/posix/state.hpp"

namespace posix {

namespace {

// The row's written cells up to its last character, as far as the
// terminal is wide; 0 for a blank row.
int text_length(int row) {
  int end = state.written_end[row] < state.columns ? state.written_end[row] : state.columns;
  while (end > 0 && state.cells[row][end - 1].character == ' ') --end;
  return end;
}

void end_line() {
  if (!state.plain_line_open) return;
  output_bytes(CARRIAGE_RETURN_LINE_FEED, sizeof CARRIAGE_RETURN_LINE_FEED - 1);
  state.plain_line_open = false;
  state.cursor_column = 0;
}

void write_line(int row, int length) {
  for (int column = 0; column < length; ++column)
    output_byte(static_cast<uint8_t>(glyph(state.cells[row][column].character)));
  state.plain_line_open = true;
  state.cursor_column = length;
}

}  // namespace

void choose_terminal_kind() {
  const char* type = getenv("TERM");
  state.plain_terminal = type == nullptr || type[0] == '\0' || strcmp(type, "dumb") == 0;
}

void settle_plain_terminal() {
  for (int row = 0; row < BIOS_ROWS; ++row) {
    if (state.dirty_begin[row] == state.dirty_end[row]) continue;
    state.dirty_begin[row] = state.dirty_end[row] = 0;
    end_line();
    if (const int length = text_length(row); length > 0) write_line(row, length);
  }
}

}  // namespace posix
