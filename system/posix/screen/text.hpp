// The text's bytes on their way to the terminal, made to do there what the
// pager's count says they do, and never cut inside a character by a pause.
#pragma once

#include <stdint.h>

#include "system/posix/screen/cursor_follower.hpp"
#include "system/posix/screen/output.hpp"
#include "system/posix/state.hpp"

namespace posix {

// Any byte, the long way; the first text after a pause ends it.
void show_other_text_byte(uint8_t byte);

// Inline: the pager hands over every byte of the text on its own. The
// common case takes one test: plain text after text (plain_column_limit is
// 0 while a pause is on or a character is held back).
inline void show_text_byte(uint8_t byte) {
  const int column = state.cursor_column;
  if (plain_text_byte(byte, column)) [[likely]] {
    output_byte(byte);
    state.cursor_column = column + 1;
    return;
  }
  show_other_text_byte(byte);
}

// At the end of a pause, before any text. The pause came after the byte
// that filled the page, which the pager takes again unless it is a line
// feed; when that byte is part of a multi-byte character, the character's
// bytes before it go first, so that the whole character starts the new page.
void resume_text();

// At the end: a character the input left unfinished goes as it is.
void send_held_character();

}  // namespace posix
