// Follows what is sent of the text to know the terminal cursor's column, so
// that a pause can tell whether the cursor stands at the start of a row.
// Only what the allow-list lets through reaches the terminal, and each of
// those moves the cursor along its row in a known way; it sends nothing.
// Where terminals may differ (a character wider than ours, a wrap held
// back) the column is unknown, which a pause treats as "not at the start":
// an extra blank row is better than hidden text.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "system/posix/state.hpp"
#include "system/text_filter/allow_list.hpp"

namespace posix {

// Sets plain_column_limit after the long way, when the terminal's columns
// have changed and when a pause ends.
void update_plain_column_limit();

// A printable ASCII byte while the text is plain (see plain_column_limit),
// the cursor in `column`. The unsigned comparison also sends an unknown
// column, which is negative, the long way.
inline bool plain_text_byte(uint8_t byte, int column) {
  return static_cast<uint8_t>(byte - 0x20) < 0x7F - 0x20 &&
         static_cast<unsigned>(column) < static_cast<unsigned>(state.cursor.plain_column_limit);
}

// Inline for the common case: follows `byte` if it is a plain text byte,
// and says whether it was.
inline bool follow_plain_text_byte(uint8_t byte) {
  const int column = state.cursor.column;
  if (!plain_text_byte(byte, column)) return false;
  state.cursor.column = column + 1;
  return true;
}

// A CR, or an LF where the terminal's output returns too, while the text is
// plain: the cursor goes to column 0. Says whether `byte` was one. A
// continue not yet seen is the long way's to catch up with.
inline bool follow_plain_line_end(uint8_t byte) {
  if (state.cursor.plain_column_limit == 0 || state.notes.continues != state.cursor.continues_seen)
    return false;
  if (byte != '\r' && (byte != '\n' || !state.terminal.line_feed_returns)) return false;
  state.cursor.column = 0;
  return true;
}

// What the text sends, one piece at a time: a printable character, one of
// the controls BEL, BS, HT, LF and CR, an allowed sequence.
void follow_character(uint32_t code_point);
void follow_control(uint8_t control);
void follow_sequence(text_filter::Verdict verdict);

// Whether follow_run may take text now: plain text, a column known on a
// row of two columns at least (any character fits), no continue unseen.
bool runs_followed();

// Follows printable characters from `bytes` on, UTF-8 ones whole with
// their widths, as long as they are the same as one by one; gives how many
// bytes it followed, up to the first that is no such character.
size_t follow_run(const uint8_t* bytes, size_t count);

// A pause begins: says whether the cursor may not stand at the start of a
// row the text flowed down to, so that a fresh row must be taken; from then
// on it is taken to be at column 0 of an unknown row.
bool pause_begins();

// The layer's own moves of the cursor.
void cursor_placed(int row, int column);
void cursor_at_column(int column);

// The cursor was moved by something the layer cannot follow.
void lose_cursor();
void lose_cursor_column();
void lose_cursor_row();

// A continue came since the last look (the handler only notes it): the
// shell wrote meanwhile, and the column is lost. The long way and the
// pause look; the common one leaves it to them.
void catch_up_with_continues();

// The output gathered is being written, and has been.
void output_leaving();
void output_left();

// Whether flushed_column is where the terminal's cursor stands once what
// is gathered is dropped (and the driver's own queue too, if
// `dropped_by_the_driver`). Safe in a signal handler: it reads only
// sig_atomic_t fields.
bool column_known_as_shown(bool dropped_by_the_driver);

}  // namespace posix
