#include "system/posix/screen/key_wait.hpp"

#include <signal.h>

#include "system/posix/screen/cells.hpp"
#include "system/posix/screen/cursor_follower.hpp"
#include "system/posix/screen/output.hpp"
#include "system/posix/screen/sequences.hpp"
#include "system/posix/state.hpp"
#include "system/posix/terminal/cursor_report.hpp"
#include "system/posix/terminal/keys.hpp"
#include "system/posix/terminal/mode.hpp"
#include "system/posix/terminal/size.hpp"

namespace posix {

namespace {

// The rows above the cursor that hold the banner's row once the terminal was
// narrowed under the cursor resting at `rested`. A terminal that re-wraps
// its lines keeps the cursor on its cell, at `rested` modulo the width, that
// many rows below the row's first piece; one that cuts the row keeps it on
// the row, at the last column. Only the terminal can say which it did.
int rewrapped_rows_above(int rested, int& key) {
  const int columns = state.size.columns;
  if (rested == UNKNOWN || rested < columns) return 0;
  output_sequence(DEVICE_STATUS_REPORT);
  flush_output();
  const int now_at = read_cursor_report(key);
  const bool rewrapped = now_at == rested % columns && now_at != columns - 1;
  return rewrapped ? rested / columns : 0;
}

// After a resize during a key wait: the rows the video operations wrote are
// drawn again at the terminal's bottom. The cursor rested at column
// `rested` before the resize. Gives a key pressed while the terminal was
// asked where the cursor is now, or -1.
int redraw_after_resize(int rested) {
  int key = -1;
  if (state.terminal.plain) return key;  // the banner is a line of text, at no place
  // The cursor rests at the end of the banner, and terminals keep it on the
  // banner's row through a resize, or on its last piece where they re-wrap
  // the row: from the row's first piece to the end of the screen is all of
  // the old banner, erased before it is drawn at the new bottom.
  const int above = rewrapped_rows_above(rested, key);
  output_sequence(CARRIAGE_RETURN);
  if (above > 0) output_control_sequence(ControlFunction::CursorUp, above);
  output_sequence(ERASE_BELOW);
  lose_cursor();
  forget_rendition();
  redraw_written_rows();
  return key;
}

void redraw_after_stop() {
  if (state.terminal.plain) {
    redraw_written_rows();  // below what the shell wrote, as a line again
    return;
  }
  // The shell wrote below the banner meanwhile: a fresh row, then the banner.
  output_sequence(CARRIAGE_RETURN_LINE_FEED);
  catch_up_with_continues();
  lose_cursor();
  forget_rendition();
  redraw_written_rows();
}

uint8_t read_key(sig_atomic_t continues) {
  for (;;) {
    if (state.notes.continues != continues) {
      wait_for_foreground();
      take_terminal_back();
      // Taken once in the foreground: a continue in the background, the stop
      // there and the fg that ends it are one stop, drawn again once.
      continues = state.notes.continues;
      ask_size_if_resized();
      redraw_after_stop();
      flush_output();
    } else if (const int rested = state.cursor.column; ask_size_if_resized()) {
      const int key_meanwhile = redraw_after_resize(rested);
      flush_output();
      if (key_meanwhile >= 0) {
        take_rest_of_character(static_cast<uint8_t>(key_meanwhile));
        return static_cast<uint8_t>(key_meanwhile);
      }
    }
    if (!key_ready(continues)) continue;
    if (const int key = read_key_byte(); key >= 0) return static_cast<uint8_t>(key);
  }
}

}  // namespace

uint8_t wait_for_key() {
  // The type-ahead goes before the banner is sent: a key pressed once the
  // banner is in view is never thrown away.
  const sig_atomic_t continues = state.notes.continues;
  discard_type_ahead();
  settle_cursor();
  flush_output();
  return read_key(continues);
}

}  // namespace posix
