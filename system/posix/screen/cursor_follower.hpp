// Follows the bytes of the text to know the terminal cursor's column, so
// that a pause can tell whether the cursor stands at the start of a row.
// Anything it cannot follow makes the column unknown, which a pause treats
// as "not at the start": an extra blank row is better than hidden text.
#pragma once

#include <stdint.h>

#include "system/posix/state.hpp"

namespace posix {

// Chooses how bytes from 80h up are read: as UTF-8 or one cell each.
void follow_locale();

// Every byte but plain printable ASCII.
void follow_other_byte(uint8_t byte);

// Sets plain_column_limit after the long way, when the terminal's columns
// have changed and when a pause ends.
void update_plain_column_limit();

// A printable ASCII byte while the text is plain (see plain_column_limit),
// the cursor in `column`. The unsigned comparison also sends an unknown
// column, which is negative, the long way.
inline bool plain_text_byte(uint8_t byte, int column) {
  return static_cast<uint8_t>(byte - 0x20) < 0x7F - 0x20 &&
         static_cast<unsigned>(column) < static_cast<unsigned>(state.plain_column_limit);
}

// Inline for the common case, a plain text byte.
inline void follow_output_byte(uint8_t byte) {
  const int column = state.cursor_column;
  if (plain_text_byte(byte, column)) [[likely]] {
    state.cursor_column = column + 1;
    return;
  }
  follow_other_byte(byte);
}

// A pause begins: the layer's own sequences follow the text. Their ESC ends
// any sequence or character the text left open; a string the text opened is
// ended first, since some terminals go on with a string through an ESC.
void end_text_sequences();

// The cursor was moved by something the layer cannot follow.
void lose_cursor();

}  // namespace posix
