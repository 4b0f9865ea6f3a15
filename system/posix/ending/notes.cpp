#include "system/posix/ending/notes.hpp"

#include <fcntl.h>

#include "system/posix/data/input_files.hpp"

namespace posix {

namespace {

// `fd` on a descriptor past the standard ones, which the console and the
// failure report take; -1 if it cannot be moved.
int past_standard_descriptors(int fd) {
  if (fd >= FIRST_PRIVATE_DESCRIPTOR) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, FIRST_PRIVATE_DESCRIPTOR);
  close(fd);
  return moved;  // non-blocking still: the flag is the pipe's
}

}  // namespace

int wake_up_reading_end() {
  NotesPart& notes = state.notes;
  if (notes.wake_reading != UNKNOWN || notes.no_wake_up) return notes.wake_reading;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
    const int reading = past_standard_descriptors(ends[0]);
    const int writing = past_standard_descriptors(ends[1]);
    if (reading >= 0 && writing >= 0) {
      notes.wake_reading = reading;
      notes.wake_writing = writing;  // from here on the handlers write to it
      return reading;
    }
    if (reading >= 0) close(reading);
    if (writing >= 0) close(writing);
  }
  notes.no_wake_up = true;
  return UNKNOWN;
}

void take_wake_ups() {
  char bytes[64];
  while (read(state.notes.wake_reading, bytes, sizeof bytes) == sizeof bytes) {
  }
}

}  // namespace posix
