// Where standard output is not a console there is nothing to page on: the
// data goes to it unchanged, byte for byte, Ctrl-Z and all.
#pragma once

#include <stdint.h>

namespace win32 {

// Gives the exit status: 0, or 1 after a line on standard error.
uint8_t copy_through();

}  // namespace win32
