// Follows the bytes of the text to know the terminal cursor's column, so
// that a pause can tell whether the cursor stands at the start of a row.
// Anything it cannot follow makes the column unknown, which a pause treats
// as "not at the start": an extra blank row is better than hidden text.
#pragma once

#include <stdint.h>

#include "system/posix/posix_state.hpp"

namespace posix {

// Chooses how bytes from 80h up are read: as UTF-8 or one cell each.
void follow_locale();

// Every byte but plain printable ASCII.
void follow_other_byte(uint8_t byte);

// Inline for the common case: a printable ASCII byte outside any sequence.
inline void follow_output_byte(uint8_t byte) {
  const int column = state.cursor_column;
  if (byte < 0x20 || byte >= 0x7F || state.escape_state != 0 || state.pending_continuations != 0 ||
      column == UNKNOWN) [[unlikely]] {
    follow_other_byte(byte);
    return;
  }
  // A character after a wrap held back at the last column lands in column 0
  // of the next row.
  state.cursor_column = column + 1 > state.columns ? 1 : column + 1;
}

// A pause begins: the layer's own sequences follow the text. Their ESC ends
// any sequence or character the text left open; a string the text opened is
// ended first, since some terminals go on with a string through an ESC.
void end_text_sequences();

// The cursor was moved by something the layer cannot follow.
void lose_cursor();

}  // namespace posix
