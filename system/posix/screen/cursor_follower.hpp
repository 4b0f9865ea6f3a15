// Follows the bytes sent to know the terminal cursor's column, so that a
// pause can tell whether the cursor stands at the start of a row. A state
// machine over the bytes and the layer's own cursor moves: it sends
// nothing. Anything it cannot follow makes the column unknown, which a
// pause treats as "not at the start": an extra blank row is better than
// hidden text.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "system/posix/state.hpp"

namespace posix {

// Chooses how bytes from 80h up are read: as UTF-8 or one cell each.
void follow_locale();

// What becomes of a byte of the text. A control sequence is held back until
// its final byte: one that would take the screen from the pager or make the
// terminal answer (the answer would be typed at the shell) is not sent, and
// moves nothing. A string that asks is given up with CAN in place of its end.
enum class Passage : uint8_t {
  Send,          // the byte goes out: no sequence is held
  Release,       // the byte goes out, after the bytes held before it
  Hold,          // held back with the sequence it is part of
  Aside,         // a C0 control inside the sequence held: it goes out now, the sequence stays held
  Skip,          // as Aside, but the control is not sent
  Refuse,        // the sequence held and this byte are not sent
  Restart,       // as Refuse for the sequence held; this byte (an ESC) starts a new one, held
  CancelString,  // the byte ends a string that asks: CAN goes out in place of the bytes held and it
};

// Every byte of the text but plain printable ASCII. After a string was ended
// by a bare ESC (string_ended_by_escape), the ESC begins what follows.
Passage follow_other_byte(uint8_t byte);

// An ESC as follow_other_byte takes it, where no pause is on, no sequence
// open and no character unfinished; says whether it was taken (else the
// long way must).
bool follow_escape();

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

// Where, in a run, the last of the SGRs followed one after another begin
// and end; end 0: none was.
struct FollowedSequences {
  size_t begin = 0;
  size_t end = 0;
};

// Follows the text's bytes from `bytes` on as long as the long way would
// only move the column: printable characters, UTF-8 ones whole with their
// widths, after plain text, and whole SGRs among them (see `sequences`);
// any other control stops it. Gives how many it followed; the rest must go
// the long way, at least the next byte.
size_t follow_run(const uint8_t* bytes, size_t count, FollowedSequences& sequences);

// Follows the bytes of a control sequence held from its ESC on, from
// `bytes` on, as the long way would one by one: its parameters and private
// marker, and its final byte. Gives how many it followed, 0 where the long
// way must take the first; in `passage` what becomes of the last: Hold,
// or at the final byte Release or Refuse.
size_t follow_control_sequence(const uint8_t* bytes, size_t count, Passage& passage);

// A pause begins: the layer's own sequences follow the text. Their ESC ends
// any sequence or character the text left open. Says whether the text
// opened a string since the last pause, which must be ended first, since
// some terminals go on with a string through an ESC.
bool end_text_sequences();

// After end_text_sequences: says whether the cursor may not stand at the
// start of a row the text flowed down to, so that a fresh row must be
// taken; from then on it is taken to be at column 0 of an unknown row.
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
