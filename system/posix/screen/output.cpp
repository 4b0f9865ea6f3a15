#include "system/posix/screen/output.hpp"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "system/posix/ending/process_end.hpp"
#include "system/posix/state.hpp"
#include "system/posix/terminal/mode.hpp"

namespace posix {

void output_bytes(const char* bytes, size_t count) {
  if (state.output_length + count > OUTPUT_CAPACITY) flush_output();
  if (count > OUTPUT_CAPACITY) {
    for (size_t i = 0; i < count; ++i) output_byte(static_cast<uint8_t>(bytes[i]));
    return;
  }
  memcpy(state.output + state.output_length, bytes, count);
  state.output_length += count;
}

void flush_output() {
  // After a stop the mode comes back before anything is written; a job
  // continued in the background stops there until it is in the foreground.
  if (state.applied != state.wanted) [[unlikely]]
    take_terminal_back();
  size_t done = 0;
  while (done < state.output_length) {
    const ssize_t written = write(state.tty_out, state.output + done, state.output_length - done);
    if (written < 0 && errno == EINTR) {
      take_terminal_back();
      continue;
    }
    if (written <= 0) {
      discard_output();
      end_terminal_lost();
    }
    done += static_cast<size_t>(written);
  }
  state.output_length = 0;
}

void discard_output() {
  state.output_length = 0;
}

}  // namespace posix
