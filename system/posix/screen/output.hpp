// Display output, gathered so that one input block, or one pause, costs
// one write.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "system/posix/screen/sequences.hpp"
#include "system/posix/state.hpp"

namespace posix {

// Writes everything gathered to the terminal; ends the program with status 1
// when the terminal has gone away.
void flush_output();

// Inline: the pager hands over every byte of the text on its own.
inline void output_byte(uint8_t byte) {
  if (state.output.length == OUTPUT_CAPACITY) [[unlikely]]
    flush_output();
  state.output.bytes[state.output.length++] = static_cast<char>(byte);
}

void output_bytes(const char* bytes, size_t count);

// Inline: `count` bytes that are known to fit in what is gathered.
inline void output_fitting_bytes(const char* bytes, size_t count) {
  memcpy(state.output.bytes + state.output.length, bytes, count);
  state.output.length += count;
}

template <size_t N>
void output_sequence(const char (&sequence)[N]) {
  output_bytes(sequence, N - 1);
}

// How many bytes were gathered so far in the run, written or not.
inline uint64_t output_position() {
  return state.output.written + state.output.length;
}

// Copies the last bytes gathered, up to `count` and reaching at most
// RECENT_OUTPUT_SIZE bytes back into what was written, into `out`; gives
// how many.
size_t last_output(uint8_t* out, size_t count);

// The last byte gathered is taken back if it is `byte`.
void take_back_last(char byte);

// Inline: the last byte gathered becomes `now` if it is `was`; says whether
// it was.
inline bool replace_last(char was, char now) {
  const size_t length = state.output.length;
  if (length == 0 || state.output.bytes[length - 1] != was) return false;
  state.output.bytes[length - 1] = now;
  return true;
}

// A control sequence with numbers (see format_control_sequence).
void output_control_sequence(ControlFunction function, int first, int second = NO_PARAMETER);

// Forgets what is gathered, as the terminal does with its own queue on an
// interrupt. Safe in a signal handler.
void discard_output();

}  // namespace posix
