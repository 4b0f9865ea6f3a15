// The text's bytes on their way to the terminal, made to do there what the
// pager's count says they do.
#pragma once

#include <stdint.h>

#include "system/posix/cursor_tracking.hpp"
#include "system/posix/output_buffer.hpp"

namespace posix {

// Every byte but those from 20h up.
void show_other_text_byte(uint8_t byte);

// Inline: the pager hands over every byte of the text on its own.
inline void show_text_byte(uint8_t byte) {
  if (byte < 0x20) [[unlikely]] {
    show_other_text_byte(byte);
    return;
  }
  output_byte(byte);
  follow_output_byte(byte);
}

}  // namespace posix
