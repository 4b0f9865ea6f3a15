#include "system/posix/screen/cursor_follower.hpp"

#include <langinfo.h>
#include <locale.h>
#include <string.h>
#include <wchar.h>

#include "system/posix/screen/text_rendition.hpp"
#include "system/posix/state.hpp"

namespace posix {

namespace {

CursorPart& cursor = state.cursor;

enum EscapeState : uint8_t {
  GROUND,
  ESCAPE,                         // after ESC
  ESCAPE_INTERMEDIATE,            // after ESC and a byte 20h..2Fh: a character set choice
  CONTROL_SEQUENCE,               // after ESC [
  CONTROL_SEQUENCE_PARAMETER,     // after ESC [ and a digit, ':' or ';'
  CONTROL_SEQUENCE_INTERMEDIATE,  // after ESC [, parameters and a byte 20h..2Fh
  CONTROL_STRING,                 // after ESC P, ESC _, ESC ^ or ESC X, up to ST
  OPERATING_SYSTEM_COMMAND,       // after ESC ], up to BEL or ST
  CONTROL_STRING_ESCAPE,          // after an ESC in either
  BROKEN_SEQUENCE,                // a byte from 80h up came inside a sequence: see sequence_byte
};

constexpr uint8_t BEL = 0x07;
constexpr uint8_t ESC = 0x1B;
constexpr uint8_t CAN = 0x18;
constexpr uint8_t SUB = 0x1A;
constexpr uint8_t DEL = 0x7F;

void advance(int width) {
  const int column = cursor.column;
  if (column == UNKNOWN) return;
  if (width > state.size.columns) {  // wider than the terminal: each shows it its own way
    cursor.column = UNKNOWN;
    return;
  }
  // A character that does not fit goes to the next row: this includes the
  // one after a wrap held back at the last column.
  cursor.column = column + width > state.size.columns ? width : column + width;
}

// Final bytes of a control sequence that leave the cursor on its row: the
// renditions, the erasures, the moves along the row, the repeat of a
// character (which flows like text), the modes and the reports.
bool keeps_row(uint8_t final_byte) {
  return strchr("mKJXP@CDG`aIZbhlnc", final_byte) != nullptr;
}

// The same for an escape sequence: saving the cursor, the keypad modes, and
// the index and next line, which move down as a line feed does.
bool escape_keeps_row(uint8_t final_byte) {
  return strchr("7=>DE", final_byte) != nullptr;
}

void control_byte(uint8_t byte) {
  switch (byte) {
    case '\r': cursor.column = 0; break;
    case '\n':
      // A line feed keeps the column; whether it gives up a wrap held back
      // differs between terminals, and on one between the bottom row and
      // the others.
      if (cursor.column == state.size.columns) cursor.column = UNKNOWN;
      if (state.terminal.line_feed_returns) cursor.column = 0;
      break;
    case '\b':
      if (cursor.column == state.size.columns) {
        cursor.column = UNKNOWN;  // terminals differ on a held-back wrap
      } else if (cursor.column > 0) {
        cursor.column = cursor.column - 1;
      }
      break;
    case '\t':
      if (cursor.column != UNKNOWN && cursor.column < state.size.columns) {
        const int stop = (cursor.column / 8 + 1) * 8;
        cursor.column = stop < state.size.columns ? stop : state.size.columns - 1;
      }
      break;
    case ESC: cursor.escape_state = ESCAPE; break;
    default: break;  // the other control codes move nothing on a terminal
  }
}

// Some terminals still carry out the sequence's final byte, others drop it:
// the cursor may be anywhere.
void break_sequence() {
  cursor.escape_state = BROKEN_SEQUENCE;
  cursor.column = UNKNOWN;
  cursor.text_moved_row = true;
}

void escape_byte(uint8_t byte) {
  switch (cursor.escape_state) {
    case ESCAPE:
      if (byte == '[') {
        cursor.escape_state = CONTROL_SEQUENCE;
        control_sequence_begins();
      } else if (byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X') {
        cursor.escape_state = byte == ']' ? OPERATING_SYSTEM_COMMAND : CONTROL_STRING;
        cursor.string_opened = 1;
      } else if (byte >= 0x20 && byte <= 0x2F) {
        cursor.escape_state = ESCAPE_INTERMEDIATE;
      } else {
        cursor.escape_state = GROUND;
        cursor.column = UNKNOWN;  // ESC 8, ESC M, ESC E and the like move it
        if (!escape_keeps_row(byte)) cursor.text_moved_row = true;
      }
      break;
    case ESCAPE_INTERMEDIATE:
      if (byte >= 0x30) cursor.escape_state = GROUND;
      break;
    case CONTROL_SEQUENCE:
    case CONTROL_SEQUENCE_PARAMETER:
    case CONTROL_SEQUENCE_INTERMEDIATE:
      if (byte >= 0x40 && byte <= 0x7E) {
        // SGR only changes colours; every other final byte may move the cursor.
        const bool intermediate = cursor.escape_state == CONTROL_SEQUENCE_INTERMEDIATE;
        control_sequence_ends(byte, !intermediate);
        if (byte != 'm' || intermediate) cursor.column = UNKNOWN;
        if (!keeps_row(byte) || intermediate) cursor.text_moved_row = true;
        cursor.escape_state = GROUND;
      } else if (byte >= 0x20 && byte <= 0x2F) {
        cursor.escape_state = CONTROL_SEQUENCE_INTERMEDIATE;
      } else if (cursor.escape_state == CONTROL_SEQUENCE_INTERMEDIATE ||
                 (cursor.escape_state == CONTROL_SEQUENCE_PARAMETER && byte >= 0x3C)) {
        // A parameter after an intermediate, or a private marker after a
        // parameter: terminals part ways.
        break_sequence();
      } else if (byte < 0x3C) {
        cursor.escape_state = CONTROL_SEQUENCE_PARAMETER;
      }
      if (byte >= 0x30 && byte <= 0x3F) control_sequence_parameter(byte);
      break;
    case CONTROL_STRING:
    case OPERATING_SYSTEM_COMMAND:
      if (byte == ESC) cursor.escape_state = CONTROL_STRING_ESCAPE;
      break;
    default:  // CONTROL_STRING_ESCAPE: ESC \ ends the string; any other ESC
      // ends it as well and starts a sequence of its own
      cursor.escape_state = ESCAPE;
      if (byte == '\\') {
        cursor.escape_state = GROUND;
      } else if (byte != ESC) {  // a second ESC is that sequence's own start
        escape_byte(byte);
      }
      break;
  }
}

// A C1 control is ESC and a byte 40h lower: CSI, DCS, OSC and the other
// string openers start a sequence the terminal swallows.
void c1_control(uint8_t byte) {
  cursor.column = UNKNOWN;
  cursor.escape_state = ESCAPE;
  escape_byte(static_cast<uint8_t>(byte - 0x40));
}

void multibyte_character(uint32_t code_point) {
  if (code_point < cursor.pending_minimum || code_point > 0x10FFFF ||
      (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    // An overlong form, a surrogate or past Unicode: no character, and no
    // control either; terminals show it, or something in its place, or nothing.
    cursor.column = UNKNOWN;
    return;
  }
  if (code_point < 0xA0) {
    c1_control(static_cast<uint8_t>(code_point));
    return;
  }
  const int width = wcwidth(static_cast<wchar_t>(code_point));
  if (width < 0) {
    cursor.column = UNKNOWN;
  } else if (width > 0) {
    advance(width);
  } else if (cursor.column == state.size.columns) {
    cursor.column = UNKNOWN;  // a combining mark at a held wrap: some terminals wrap
  }
}

void utf8_byte(uint8_t byte) {
  if ((byte & 0xC0) == 0x80) {
    if (cursor.pending_continuations == 0) {
      cursor.column = UNKNOWN;  // a stray continuation byte
      return;
    }
    cursor.pending_code_point = (cursor.pending_code_point << 6) | (byte & 0x3F);
    if (--cursor.pending_continuations == 0) multibyte_character(cursor.pending_code_point);
    return;
  }
  if (cursor.pending_continuations != 0) cursor.column = UNKNOWN;  // cut short
  if ((byte & 0xE0) == 0xC0) {
    cursor.pending_code_point = byte & 0x1F;
    cursor.pending_continuations = 1;
    cursor.pending_minimum = 0x80;
  } else if ((byte & 0xF0) == 0xE0) {
    cursor.pending_code_point = byte & 0x0F;
    cursor.pending_continuations = 2;
    cursor.pending_minimum = 0x800;
  } else if ((byte & 0xF8) == 0xF0) {
    cursor.pending_code_point = byte & 0x07;
    cursor.pending_continuations = 3;
    cursor.pending_minimum = 0x10000;
  } else {
    cursor.pending_continuations = 0;
    cursor.column = UNKNOWN;
  }
}

// Inside a sequence, terminals carry out C0 controls as they come, drop DEL
// and give up the sequence on CAN or SUB. A byte from 80h up there is read
// differently from one terminal to the next (a character ending the
// sequence, a character shown, or nothing), so nothing is known about the
// cursor until the sequence has surely ended.
void sequence_byte(uint8_t byte) {
  const uint8_t escape = cursor.escape_state;
  const bool in_string = escape == CONTROL_STRING || escape == OPERATING_SYSTEM_COMMAND ||
                         escape == CONTROL_STRING_ESCAPE;
  if (byte == DEL) return;
  if (byte == CAN || byte == SUB) {
    cursor.escape_state = GROUND;
    cursor.column = UNKNOWN;
  } else if (byte >= 0x80) {
    // In a string, bytes from A0h up are its text; C1 bytes there, ST
    // included, leave the terminals in doubt, and the pause ends the string.
    if (!in_string) break_sequence();
    if (!cursor.utf8 && byte < 0xA0) cursor.column = UNKNOWN;
  } else if (escape == BROKEN_SEQUENCE) {
    if (byte == ESC) cursor.escape_state = ESCAPE;
    if (byte >= 0x40) cursor.escape_state = GROUND;
  } else if (byte == ESC && !in_string) {
    cursor.escape_state = ESCAPE;
  } else if (byte < 0x20 && byte != ESC && !in_string) {
    control_byte(byte);
  } else if (byte == BEL && escape == OPERATING_SYSTEM_COMMAND) {
    cursor.escape_state = GROUND;  // BEL ends an OSC, and no other string
  } else if (byte < 0x20 && byte != ESC) {
    // In a string: carried out by some terminals only, or, as BEL in a
    // device control string, taken by some for its end.
    cursor.column = UNKNOWN;
  } else {
    escape_byte(byte);
  }
}

}  // namespace

void update_plain_column_limit() {
  const bool plain = !state.text.pausing && cursor.escape_state == GROUND &&
                     cursor.pending_continuations == 0 && state.text.character_length == 0;
  cursor.plain_column_limit = plain ? state.size.columns : 0;
}

void follow_locale() {
  setlocale(LC_CTYPE, "");
  cursor.utf8 = strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

void follow_other_byte(uint8_t byte) {
  catch_up_with_continues();
  if (cursor.escape_state != GROUND) {
    sequence_byte(byte);
  } else if (byte >= 0x20 && byte < 0x7F) {
    if (cursor.pending_continuations != 0) {
      cursor.pending_continuations = 0;
      cursor.column = UNKNOWN;
    }
    advance(1);
  } else if (byte < 0x20 || byte == DEL) {
    if (cursor.pending_continuations != 0) {  // a character cut short: shown now, or later
      cursor.pending_continuations = 0;
      cursor.column = UNKNOWN;
    }
    control_byte(byte);  // DEL shows nothing
  } else if (cursor.utf8) {
    utf8_byte(byte);
  } else if (byte >= 0xA0) {
    advance(1);
  } else {
    // Outside UTF-8: a C1 control to a terminal that is not UTF-8 either,
    // part of a character to one that is. It starts no sequence here: where
    // a terminal does swallow the text after it, the column is overrated,
    // which costs a blank row, never a hidden line; and the pause ends a
    // string it may have opened.
    cursor.column = UNKNOWN;
    if (byte == 0x90 || byte == 0x98 || byte >= 0x9D) cursor.string_opened = 1;
  }
  update_plain_column_limit();
}

bool end_text_sequences() {
  const bool string_opened = cursor.string_opened != 0;
  cursor.string_opened = 0;
  cursor.escape_state = GROUND;
  cursor.pending_continuations = 0;
  update_plain_column_limit();
  return string_opened;
}

bool pause_begins() {
  catch_up_with_continues();
  const bool fresh_row = cursor.column != 0 || cursor.text_moved_row;
  cursor.column = 0;
  cursor.text_moved_row = false;
  cursor.row = UNKNOWN;
  return fresh_row;
}

void cursor_placed(int row, int column) {
  cursor.row = row;
  cursor.column = column;
}

void cursor_at_column(int column) {
  cursor.column = column;
}

void lose_cursor() {
  lose_cursor_column();
  cursor.row = UNKNOWN;
}

void lose_cursor_column() {
  cursor.column = UNKNOWN;
  cursor.flushed_column = UNKNOWN;
}

void lose_cursor_row() {
  cursor.row = UNKNOWN;
}

void catch_up_with_continues() {
  const sig_atomic_t continues = state.notes.continues;
  if (continues == cursor.continues_seen) return;
  cursor.continues_seen = continues;
  lose_cursor_column();  // the shell wrote meanwhile
}

void output_leaving() {
  cursor.flushed_column = UNKNOWN;
}

void output_left() {
  cursor.flushed_column = cursor.column;
}

bool column_known_as_shown(bool dropped_by_the_driver) {
  return !dropped_by_the_driver && state.notes.continues == cursor.continues_seen &&
         cursor.flushed_column != UNKNOWN;
}

}  // namespace posix
