#include "system/posix/cursor_tracking.hpp"

#include <langinfo.h>
#include <locale.h>
#include <string.h>
#include <wchar.h>

#include "system/posix/posix_state.hpp"

namespace posix {

namespace {

enum EscapeState : uint8_t {
  GROUND,
  ESCAPE,               // after ESC
  ESCAPE_INTERMEDIATE,  // after ESC and a byte 20h..2Fh: a character set choice
  CONTROL_SEQUENCE,     // after ESC [
  CONTROL_STRING,       // after ESC ] and the like, up to BEL or ST
  CONTROL_STRING_ESCAPE,
};

constexpr uint8_t ESC = 0x1B;

void advance(int width) {
  const int column = state.cursor_column;
  if (column == UNKNOWN) return;
  // A character that does not fit goes to the next row: this includes the
  // one after a wrap held back at the last column.
  state.cursor_column = column + width > state.columns ? width : column + width;
}

void control_byte(uint8_t byte) {
  switch (byte) {
    case '\r': state.cursor_column = 0; break;
    case '\n':
      if (state.line_feed_returns) state.cursor_column = 0;
      break;
    case '\b':
      if (state.cursor_column == state.columns) {
        state.cursor_column = UNKNOWN;  // terminals differ on a held-back wrap
      } else if (state.cursor_column > 0) {
        state.cursor_column = state.cursor_column - 1;
      }
      break;
    case '\t':
      if (state.cursor_column != UNKNOWN && state.cursor_column < state.columns) {
        const int stop = (state.cursor_column / 8 + 1) * 8;
        state.cursor_column = stop < state.columns ? stop : state.columns - 1;
      }
      break;
    case ESC: state.escape_state = ESCAPE; break;
    default: break;  // the other control codes move nothing on a terminal
  }
}

void escape_byte(uint8_t byte) {
  switch (state.escape_state) {
    case ESCAPE:
      if (byte == '[') {
        state.escape_state = CONTROL_SEQUENCE;
      } else if (byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X') {
        state.escape_state = CONTROL_STRING;
      } else if (byte >= 0x20 && byte <= 0x2F) {
        state.escape_state = ESCAPE_INTERMEDIATE;
      } else {
        state.escape_state = GROUND;
        state.cursor_column = UNKNOWN;  // ESC 8, ESC M, ESC E and the like move it
      }
      break;
    case ESCAPE_INTERMEDIATE:
      if (byte >= 0x30) state.escape_state = GROUND;
      break;
    case CONTROL_SEQUENCE:
      if (byte >= 0x40 && byte <= 0x7E) {
        state.escape_state = GROUND;
        // SGR only changes colours; every other final byte may move the cursor.
        if (byte != 'm') state.cursor_column = UNKNOWN;
      }
      break;
    case CONTROL_STRING:
      if (byte == 0x07) state.escape_state = GROUND;
      if (byte == ESC) state.escape_state = CONTROL_STRING_ESCAPE;
      break;
    default:  // CONTROL_STRING_ESCAPE: ESC \ ends the string
      state.escape_state = byte == '\\' ? GROUND : CONTROL_STRING;
      break;
  }
}

void multibyte_character(uint32_t code_point) {
  if (code_point < 0xA0) {  // C1 controls: a terminal may act on them
    state.cursor_column = UNKNOWN;
    return;
  }
  const int width = wcwidth(static_cast<wchar_t>(code_point));
  if (width < 0) {
    state.cursor_column = UNKNOWN;
  } else if (width > 0) {
    advance(width);
  }
}

void utf8_byte(uint8_t byte) {
  if ((byte & 0xC0) == 0x80) {
    if (state.pending_continuations == 0) {
      state.cursor_column = UNKNOWN;  // a stray continuation byte
      return;
    }
    state.pending_code_point = (state.pending_code_point << 6) | (byte & 0x3F);
    if (--state.pending_continuations == 0) multibyte_character(state.pending_code_point);
    return;
  }
  if (state.pending_continuations != 0) state.cursor_column = UNKNOWN;  // cut short
  if ((byte & 0xE0) == 0xC0) {
    state.pending_code_point = byte & 0x1F;
    state.pending_continuations = 1;
  } else if ((byte & 0xF0) == 0xE0) {
    state.pending_code_point = byte & 0x0F;
    state.pending_continuations = 2;
  } else if ((byte & 0xF8) == 0xF0) {
    state.pending_code_point = byte & 0x07;
    state.pending_continuations = 3;
  } else {
    state.pending_continuations = 0;
    state.cursor_column = UNKNOWN;
  }
}

}  // namespace

void follow_locale() {
  setlocale(LC_CTYPE, "");
  state.utf8 = strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

void follow_other_byte(uint8_t byte) {
  if (state.escape_state != GROUND) {
    escape_byte(byte);
  } else if (byte >= 0x20 && byte < 0x7F) {
    if (state.pending_continuations != 0) {
      state.pending_continuations = 0;
      state.cursor_column = UNKNOWN;
    }
    advance(1);
  } else if (byte < 0x20) {
    control_byte(byte);
  } else if (byte == 0x7F) {
    // DEL shows nothing.
  } else if (state.utf8) {
    utf8_byte(byte);
  } else if (byte >= 0xA0) {
    advance(1);
  } else {
    state.cursor_column = UNKNOWN;
  }
}

void lose_cursor() {
  state.cursor_column = UNKNOWN;
  state.cursor_row = UNKNOWN;
}

}  // namespace posix
