/*
 * Gathers bytes in state.output and writes them to the terminal when the buffer would overflow or
 * a caller flushes. Each flush copies the tail of what it wrote into `recent`, so that last_output
 * can join it with the bytes still gathered. The cursor follower is told before and after the
 * write, through output_leaving and output_left.
 */
#include "system/posix/screen/output.hpp"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "system/posix/screen/cursor_follower.hpp"
#include "system/posix/terminal/mode.hpp"

namespace posix {

namespace {

OutputPart& output = state.output;

// The last bytes of what was written, for a look back across the write.
void keep_recent() {
  output.written += output.length;
  const size_t kept = output.length < RECENT_OUTPUT_SIZE ? output.length : RECENT_OUTPUT_SIZE;
  // Room is made by dropping the oldest bytes: were RECENT_OUTPUT_SIZE 10, with 8 remembered and 5
  // new, the newest 5 of the 8 would move to the front.
  const size_t old = output.recent_length + kept > RECENT_OUTPUT_SIZE ? RECENT_OUTPUT_SIZE - kept
                                                                      : output.recent_length;
  memmove(output.recent, output.recent + output.recent_length - old, old);
  memcpy(output.recent + old, output.bytes + output.length - kept, kept);
  output.recent_length = old + kept;
}

}  // namespace

size_t last_output(uint8_t* out, size_t count) {
  const size_t gathered = count < output.length ? count : output.length;
  size_t earlier = count - gathered;
  if (earlier > output.recent_length) earlier = output.recent_length;
  memcpy(out, output.recent + output.recent_length - earlier, earlier);
  memcpy(out + earlier, output.bytes + output.length - gathered, gathered);
  return earlier + gathered;
}

void output_bytes(const char* bytes, size_t count) {
  if (output.length + count > OUTPUT_CAPACITY) flush_output();
  // The flush above has emptied the buffer, yet the block cannot fit whole; output_byte flushes
  // each time it fills.
  if (count > OUTPUT_CAPACITY) {
    for (size_t i = 0; i < count; ++i) output_byte(static_cast<uint8_t>(bytes[i]));
    return;
  }
  memcpy(output.bytes + output.length, bytes, count);
  output.length += count;
}

void take_back_last(char byte) {
  if (output.length > 0 && output.bytes[output.length - 1] == byte) --output.length;
}

void output_control_sequence(ControlFunction function, int first, int second) {
  char sequence[CONTROL_SEQUENCE_SIZE];
  const int length = format_control_sequence(sequence, function, first, second);
  output_bytes(sequence, static_cast<size_t>(length));
}

void flush_output() {
  // After a stop the mode comes back before anything is written; a job
  // continued in the background stops there until it is in the foreground.
  if (state.terminal.applied != state.terminal.wanted) [[unlikely]]
    take_terminal_back();
  output_leaving();
  size_t done = 0;
  while (done < output.length) {
    const ssize_t written = write(state.terminal.out, output.bytes + done, output.length - done);
    if (written < 0 && errno == EINTR) {
      // The signal may have been a continue after a stop, so the mode comes back before the rest
      // is tried again from `done`.
      take_terminal_back();
      continue;
    }
    if (written <= 0) {
      discard_output();
      end_terminal_lost();
    }
    done += static_cast<size_t>(written);
  }
  // Must come before the reset, since it reads the length and the bytes just written.
  keep_recent();
  output.length = 0;
  ++output.flushes;
  output_left();
}

void discard_output() {
  output.length = 0;
}

}  // namespace posix
