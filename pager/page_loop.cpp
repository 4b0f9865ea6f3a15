#include "pager/page_loop.hpp"

#include "pager/pager_state.hpp"
#include "pager/texts.hpp"
#include "system/dos.hpp"

namespace pager {

namespace {

// The number of bytes placed in input_buffer, 0 at the end of the input.
// An error code must never pass for a count.
uint16_t read_block() {
  const dos::Result read =
      dos::read_handle(pager_state.input_handles[0], pager_state.input_buffer, READ_BLOCK_SIZE);
  if (read.carry) fail(READ_ERROR_MESSAGE, sizeof READ_ERROR_MESSAGE - 1);
  return read.value;
}

// At the end of a file the next one named goes on with the same text.
bool next_file() {
  PagerState& state = pager_state;
  const uint16_t next = state.input_handles[++state.file_index];
  if (next == 0) return false;
  state.input_handles[0] = next;
  return true;
}

}  // namespace

void page_loop() {
  for (;;) {
    uint16_t left = read_block();
    if (left == 0) {
      if (!next_file()) terminate(0);
      continue;
    }
    // An index into the buffer rather than a pointer: the compiler then sees
    // that reading the block never touches the counters, and may keep them
    // in registers through the block.
    uint_fast16_t position = 0;
    while (left != 0) {
      // Printable bytes and ESCs that close no line go in one call: none of
      // them needs a test once shown.
      if (const uint_fast16_t run = printable_run(position, left); run != 0) {
        dos::display_output_run(pager_state.input_buffer + position, static_cast<uint16_t>(run));
        position += run;
        left = static_cast<uint16_t>(left - run);
        if (left == 0) break;
      }
      const uint8_t byte = pager_state.input_buffer[position];
      // The Ctrl-Z test comes before anything is shown, but after the count:
      // account_byte leaves the counters alone for Ctrl-Z and answers Write,
      // and there the compiler sees that no printable byte needs the test.
      if (account_byte(byte) == ByteVerdict::Write) {
        if (byte == CTRL_Z) terminate(0);
        dos::display_output(byte);
        // Again: the byte that filled the page starts the new one.
        if (page_check(byte) == PageVerdict::Again) continue;
      }
      ++position;
      --left;
    }
  }
}

}  // namespace pager
