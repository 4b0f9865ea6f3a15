// Text for a console that reads escape sequences in it: every byte of the
// pager's text passes here on its way to the console, so that the sequences
// a text may carry can be held to those that leave the banner and the
// console's state alone.
#pragma once

#include <stdint.h>

namespace win32 {

// For now the bytes go on as they come.
void show_text_bytes(const uint8_t* bytes, uint32_t count);

}  // namespace win32
