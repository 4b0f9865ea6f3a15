// The key at the banner, from CONIN$.
#pragma once

#include <stdint.h>

namespace win32 {

// Throws away what was typed ahead, then waits for one key: a key going
// down, not a Shift or a lock key alone, a surrogate pair taken whole. Gives
// its character's low byte, 0 for none; Ctrl-C where the console hands it
// over as a key.
uint8_t wait_for_key();

}  // namespace win32
