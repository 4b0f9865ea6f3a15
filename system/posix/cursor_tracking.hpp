// Follows the bytes of the text to know the terminal cursor's column, so
// that a pause can tell whether the cursor stands at the start of a row.
// Anything it cannot follow makes the column unknown, which a pause treats
// as "not at the start": an extra blank row is better than hidden text.
#pragma once

#include <stdint.h>

namespace posix {

// Chooses how bytes from 80h up are read: as UTF-8 or one cell each.
void follow_locale();

void follow_output_byte(uint8_t byte);

// The cursor was moved by something the layer cannot follow.
void lose_cursor();

}  // namespace posix
