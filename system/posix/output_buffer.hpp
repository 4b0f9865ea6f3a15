// Display output, gathered so that one input block costs one write.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace posix {

void output_byte(uint8_t byte);
void output_bytes(const char* bytes, size_t count);

// Writes everything gathered to the terminal; ends the program with status 1
// when the terminal has gone away.
void flush_output();

// Forgets what is gathered, as the terminal does with its own queue on an
// interrupt.
void discard_output();

}  // namespace posix
