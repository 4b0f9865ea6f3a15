// The wait for a key at a pause, with the pause drawn again after a stop or
// a resize.
#pragma once

#include <stdint.h>

namespace posix {

// Throws away the keys typed ahead, brings the pause into view and reads
// one key. A resize, or a continue after a stop, draws the pause again
// first, even one that came while the banner was still on its way out
// (Ctrl-S); after a stop, once the job is in the foreground.
uint8_t wait_for_key();

}  // namespace posix
