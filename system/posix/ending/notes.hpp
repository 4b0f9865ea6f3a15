// The notes the signal handlers leave for the main flow, which acts on
// them, and the pipe that wakes the key wait when one is left. Each note is
// safe in a signal handler.
#pragma once

#include <errno.h>
#include <unistd.h>

#include "system/posix/state.hpp"

namespace posix {

// A byte down the wake-up pipe, once it is open: the key wait polls its
// other end with the terminal, so a note left just before the wait begins
// ends it all the same. A full pipe wakes the wait as well.
inline void wake_the_key_wait() {
  const int fd = state.notes.wake_writing;
  if (fd == UNKNOWN) return;
  const int saved_errno = errno;
  const char byte = 0;
  if (write(fd, &byte, 1) < 0) errno = saved_errno;
}

inline void note_resize() {
  state.notes.resized = 1;
  wake_the_key_wait();
}

// The shell wrote meanwhile, which the cursor follower learns from the
// count, and got any SIGWINCH.
inline void note_continue() {
  state.notes.resized = 1;
  state.notes.continues = state.notes.continues + 1;
  wake_the_key_wait();
}

// Says whether a SIGWINCH (or a SIGCONT) came since the last call, and
// forgets it.
inline bool take_resize_note() {
  if (state.notes.resized == 0) return false;
  state.notes.resized = 0;
  return true;
}

// The end of the wake-up pipe the key wait reads, opened at the first call
// (close-on-exec, non-blocking, above the standard descriptors); UNKNOWN
// where no pipe can be had.
int wake_up_reading_end();

// Empties the wake-up pipe once the wait saw it readable: the notes are
// read next.
void take_wake_ups();

}  // namespace posix
