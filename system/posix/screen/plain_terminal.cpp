#include "system/posix/screen/plain_terminal.hpp"

#include "system/posix/screen/cursor_follower.hpp"
#include "system/posix/screen/output.hpp"
#include "system/posix/screen/sequences.hpp"
#include "system/posix/state.hpp"
#include "system/posix/terminal/size.hpp"

namespace posix {

namespace {

// The row's written cells up to its last character, as far as the
// page is drawn; 0 for a blank row.
int text_length(int row) {
  const int written = state.screen.written_end[row];
  const int columns = drawn_columns();
  int end = written < columns ? written : columns;
  while (end > 0 && state.screen.characters[row][end - 1] == ' ') --end;
  return end;
}

void end_line() {
  if (!state.plain.line_open) return;
  output_sequence(CARRIAGE_RETURN_LINE_FEED);
  state.plain.line_open = false;
  cursor_at_column(0);
}

void write_line(int row, int length) {
  for (int column = 0; column < length; ++column)
    output_byte(static_cast<uint8_t>(glyph(state.screen.characters[row][column])));
  state.plain.line_open = true;
  cursor_at_column(length);
}

}  // namespace

void draw_plain_row(int row) {
  end_line();
  if (const int length = text_length(row); length > 0) write_line(row, length);
}

}  // namespace posix
