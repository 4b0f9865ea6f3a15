#include "system/posix/screen/text.hpp"

#include <string.h>

#include "system/posix/screen/cells.hpp"

namespace posix {

namespace {

constexpr uint8_t VT = 0x0B;
constexpr uint8_t FF = 0x0C;
constexpr uint8_t CR = 0x0D;
constexpr uint8_t LF = 0x0A;

bool unfinished_character() {
  return state.pending_continuations != 0;
}

// The terminal's output turns each LF into CR LF: a CR still gathered just
// before an LF would reach the terminal twice, so it goes once, as the LF's.
// A line of a text with CR LF ends, or with bare LFs handed over as CR LF,
// then costs the terminal one byte less.
void drop_return_made_twice() {
  if (state.line_feed_returns && state.output_length > 0 &&
      state.output[state.output_length - 1] == static_cast<char>(CR))
    --state.output_length;
}

}  // namespace

void show_other_text_byte(uint8_t byte) {
  if (state.pausing) end_pause();
  // Terminals move down a row for both, the count for neither: a form feed
  // only returns to column 0 there, and a vertical tab changes nothing.
  if (byte == VT) return;
  if (byte == FF) byte = CR;
  const bool was_unfinished = unfinished_character();
  follow_output_byte(byte);
  const bool continues = was_unfinished && (byte & 0xC0) == 0x80;
  if (!continues) {
    // A character cut short goes as it is, before the byte that cut it.
    if (was_unfinished)
      output_bytes(reinterpret_cast<char*>(state.character), state.character_length);
    state.character_length = 0;
  }
  if (!continues && !unfinished_character()) {
    if (byte == LF) drop_return_made_twice();
    output_byte(byte);
  } else {
    // Held back until the character is complete: a pause, whose own
    // sequences would cut it, then sends none of it before the banner.
    state.character[state.character_length++] = byte;
    if (!unfinished_character())
      output_bytes(reinterpret_cast<char*>(state.character), state.character_length);
  }
  update_plain_column_limit();  // a character held or let go
}

void resume_text() {
  if (state.character_length == 0) return;
  uint8_t before[sizeof state.character];
  const int count = state.character_length - 1;  // the last comes again
  memcpy(before, state.character, sizeof before);
  state.character_length = 0;
  for (int i = 0; i < count; ++i) show_text_byte(before[i]);
}

void send_held_character() {
  if (unfinished_character()) {
    output_bytes(reinterpret_cast<char*>(state.character), state.character_length);
  }
  state.character_length = 0;
}

}  // namespace posix
