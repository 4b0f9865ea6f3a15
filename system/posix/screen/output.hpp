// Display output, gathered so that one input block costs one write.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "system/posix/state.hpp"

namespace posix {

void flush_output();

// Inline: the pager hands over every byte of the text on its own.
inline void output_byte(uint8_t byte) {
  if (state.output_length == OUTPUT_CAPACITY) [[unlikely]]
    flush_output();
  state.output[state.output_length++] = static_cast<char>(byte);
}

void output_bytes(const char* bytes, size_t count);

// Writes everything gathered to the terminal; ends the program with status 1
// when the terminal has gone away.

// Forgets what is gathered, as the terminal does with its own queue on an
// interrupt.
void discard_output();

}  // namespace posix
