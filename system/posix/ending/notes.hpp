// The notes the signal handlers leave for the main flow, which acts on
// them. Each is safe in a signal handler.
#pragma once

#include "system/posix/state.hpp"

namespace posix {

inline void note_resize() {
  state.notes.resized = 1;
}

// The shell wrote meanwhile, which the cursor follower learns from the
// count, and got any SIGWINCH.
inline void note_continue() {
  state.notes.resized = 1;
  state.notes.continues = state.notes.continues + 1;
}

// Says whether a SIGWINCH (or a SIGCONT) came since the last call, and
// forgets it.
inline bool take_resize_note() {
  if (state.notes.resized == 0) return false;
  state.notes.resized = 0;
  return true;
}

}  // namespace posix
