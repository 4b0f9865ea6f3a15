// The text's bytes on their way to the terminal, made to do there what the
// pager's count says they do, and never cut inside a character by a pause.
#pragma once

#include <stdint.h>

#include "system/posix/cursor_tracking.hpp"
#include "system/posix/output_buffer.hpp"
#include "system/posix/posix_state.hpp"

namespace posix {

// Every byte but plain printable ASCII after a byte that was no part of a
// multi-byte character.
void show_other_text_byte(uint8_t byte);

// Inline: the pager hands over every byte of the text on its own.
inline void show_text_byte(uint8_t byte) {
  if (byte < 0x20 || byte >= 0x7F || state.character_length != 0) [[unlikely]] {
    show_other_text_byte(byte);
    return;
  }
  output_byte(byte);
  follow_output_byte(byte);
}

// At the end of a pause, before any text. The pause came after the byte
// that filled the page, which the pager takes again unless it is a line
// feed; when that byte is part of a multi-byte character, the character's
// bytes before it go first, so that the whole character starts the new page.
void resume_text();

// At the end: a character the input left unfinished goes as it is.
void send_held_character();

}  // namespace posix
