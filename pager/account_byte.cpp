#include "pager/pager_state.hpp"

namespace pager {

ByteVerdict account_byte(uint8_t byte) {
  PagerState& state = pager_state;
  if (byte < FIRST_PRINTABLE) {
    switch (byte) {
      case BEL: return ByteVerdict::Write;
      case BS:
        // Signed on purpose: a count past 127 reads as negative and drops it.
        return static_cast<int8_t>(state.column) > 1 ? ByteVerdict::Write : ByteVerdict::Drop;
      case TAB:
        // The console's own stops, at 8k; the tab never closes a line.
        state.column = static_cast<uint8_t>((state.column + 8) & 0xF8);
        return ByteVerdict::Write;
      case LF: ++state.line_count; return ByteVerdict::Write;
      case CR:
      case FF: state.column = 0; return ByteVerdict::Write;
      case CTRL_Z: return ByteVerdict::Write;  // the loop ends the program on it
      default:
        // The console shows the other control codes as glyphs one column
        // wide: they count as printable bytes.
        break;
    }
  }
  ++state.column;
  if (state.column >= state.screen_width) {
    ++state.line_count;
    state.column = 0;
  }
  return ByteVerdict::Write;
}

uint_fast16_t printable_run(uint_fast16_t position, uint_fast16_t left) {
  PagerState& state = pager_state;
  // The byte that takes the column to the screen width closes the line. A
  // signed test: a tab may have taken the column past the width.
  uint_fast16_t most = static_cast<uint_fast16_t>(state.screen_width - 1 - state.column);
  if (static_cast<int_fast16_t>(most) <= 0) return 0;
  if (left < most) most = left;
  // A control put in for a moment after the last byte that may go stops
  // the scan: one test a byte, two bytes a turn. ESC, which starts each
  // colour change of a coloured text, is a glyph and goes on with the run;
  // the other glyphs, rare in a text, are taken on their own, at no cost
  // to the test.
  uint8_t* const bytes = state.input_buffer + position;
  const uint8_t kept = bytes[most];
  bytes[most] = 0;
  const uint8_t* end = bytes;
  for (;;) {
    while (end[0] >= FIRST_PRINTABLE && end[1] >= FIRST_PRINTABLE) end += 2;
    if (end[0] >= FIRST_PRINTABLE) ++end;
    if (*end != ESC) break;
    ++end;
  }
  const uint_fast16_t run = static_cast<uint_fast16_t>(end - bytes);
  bytes[most] = kept;
  state.column = static_cast<uint8_t>(state.column + run);
  return run;
}

}  // namespace pager
