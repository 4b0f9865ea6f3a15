#include "system/posix/screen/cursor_follower.hpp"

#include <langinfo.h>
#include <locale.h>
#include <string.h>
#include <wchar.h>

#include <bit>

#include "system/posix/screen/sequences.hpp"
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

constexpr uint8_t ENQ = 0x05;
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

// An ESC: a sequence begins, held back until it is known.
[[gnu::always_inline]] inline void start_sequence() {
  cursor.escape_state = ESCAPE;
  cursor.sequence_length = 1;
  cursor.sequence_marker = 0;
  cursor.sequence_intermediate = 0;
  cursor.parameter_count = 0;
  cursor.parameters[0] = 0;
  cursor.sequence_refused = false;
  cursor.sequence_held = true;
  cursor.string_ended_by_escape = false;
}

// Says what becomes of the control in ground state: an ESC is held with its
// sequence; ENQ, which asks for the answerback message, is not sent.
Passage control_byte(uint8_t byte) {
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
      // At a wrap held back some terminals give it up and move to the last
      // column, others keep it.
      if (cursor.column == state.size.columns) cursor.column = UNKNOWN;
      if (cursor.column != UNKNOWN && cursor.column < state.size.columns) {
        const int stop = (cursor.column / 8 + 1) * 8;
        cursor.column = stop < state.size.columns ? stop : state.size.columns - 1;
      }
      break;
    case ESC: start_sequence(); return Passage::Hold;
    case ENQ: cursor.string_ended_by_escape = false; return Passage::Refuse;
    default: break;  // the other control codes move nothing on a terminal
  }
  return Passage::Send;
}

// Some terminals still carry out the sequence's final byte, others drop it:
// the cursor may be anywhere.
void break_sequence() {
  cursor.escape_state = BROKEN_SEQUENCE;
  cursor.column = UNKNOWN;
  cursor.text_moved_row = true;
}

// --- What a sequence does, known at its final byte ---------------------------

int first_parameter() {
  return cursor.parameter_count > 0 ? cursor.parameters[0] : 0;
}

bool has_parameter(int value) {
  for (int i = 0; i < cursor.parameter_count && i < PARAMETER_LIMIT; ++i)
    if (cursor.parameters[i] == value) return true;
  return false;
}

// XTWINOPS that report the window's state, place, sizes or titles.
bool window_report(int operation) {
  switch (operation) {
    case 11:
    case 13:
    case 14:
    case 15:
    case 16:
    case 18:
    case 19:
    case 20:
    case 21: return true;
    default: return false;
  }
}

// The reports a terminal types back: device status and attributes, the
// terminal's parameters, window sizes and titles, mode and state reports,
// its version, checksums, key settings, the renditions of an area and the
// colour palettes stored (XTREPORTSGR, XTREPORTCOLORS). Every one is a
// question the text asks, whose answer would reach the shell as typed keys.
bool asks_terminal(uint8_t final_byte) {
  const uint8_t marker = cursor.sequence_marker;
  const uint8_t intermediate = cursor.sequence_intermediate;
  if (intermediate == '$') return final_byte == 'p' || final_byte == 'w' || final_byte == 'u';
  if (intermediate == '*') return final_byte == 'y';
  if (intermediate == '#') return final_byte == '|' || final_byte == 'R';
  if (intermediate != 0) return false;
  switch (final_byte) {
    case 'n':                      // DSR and DECDSR in every form
    case 'c': return true;         // DA, secondary DA, tertiary DA
    case 'x': return marker == 0;  // DECREQTPARM
    case 't': return marker == 0 && window_report(first_parameter());
    case 'q': return marker == '>';  // the terminal's name and version
    case 'u':
    case 'S':
    case 'm': return marker == '?';  // key flags, graphics sizes, key modifiers
    default: return false;
  }
}

// Sequences that would hide lines the pager shows, or take the screen from
// it: margins (DECSTBM, and the restore of saved modes), the erasures of
// the display (ED, DECSED), origin mode and the alternate screens.
bool takes_screen(uint8_t final_byte) {
  if (cursor.sequence_intermediate != 0) return false;
  if (final_byte == 'r' || final_byte == 'J') return true;
  if (final_byte != 'h' && final_byte != 'l') return false;
  return cursor.sequence_marker == '?' &&
         (has_parameter(6) || has_parameter(47) || has_parameter(1047) || has_parameter(1049));
}

void note_mode(char marker, int number, bool set) {
  for (int i = 0; i < FOLLOWED_MODE_COUNT; ++i) {
    const FollowedMode& mode = FOLLOWED_MODES[i];
    if (mode.marker != marker || mode.number != number) continue;
    const sig_atomic_t bit = static_cast<sig_atomic_t>(1) << i;
    // One store: the end by a signal reads the bits.
    cursor.changed_modes =
        set != mode.on_by_default ? (cursor.changed_modes | bit) : (cursor.changed_modes & ~bit);
  }
}

void note_modes(uint8_t final_byte) {
  if (cursor.sequence_intermediate != 0 || (final_byte != 'h' && final_byte != 'l')) return;
  const uint8_t marker = cursor.sequence_marker;
  if (marker != 0 && marker != '?') return;
  const int count =
      cursor.parameter_count < PARAMETER_LIMIT ? cursor.parameter_count : PARAMETER_LIMIT;
  for (int i = 0; i < count; ++i)
    note_mode(static_cast<char>(marker), cursor.parameters[i], final_byte == 'h');
}

// The final byte of a control sequence that is sent: where it leaves the
// cursor, and the modes it sets.
void carry_out_control_sequence(uint8_t byte) {
  // SGR only changes colours; every other final byte may move the cursor.
  const bool intermediate = cursor.sequence_intermediate != 0;
  if (byte != 'm' || intermediate) cursor.column = UNKNOWN;
  if (!keeps_row(byte) || intermediate) cursor.text_moved_row = true;
  note_modes(byte);
}

// The parameter bytes, `count` from `parameters` on, are given to the
// rendition here where it was not given them as they came (nullptr: it was).
Passage control_sequence_final(uint8_t byte, const uint8_t* parameters = nullptr,
                               size_t count = 0) {
  cursor.escape_state = GROUND;
  // The commonest by far, SGR: it asks nothing and changes colours only.
  if (byte == 'm' && cursor.sequence_marker == 0 && cursor.sequence_intermediate == 0 &&
      !cursor.sequence_refused) {
    if (parameters != nullptr) {
      control_sequence_taken(byte, true, parameters, count);
    } else {
      control_sequence_ends(byte, true);
    }
    return Passage::Send;
  }
  if (parameters != nullptr) control_sequence_parameters(parameters, count);
  const bool refused = cursor.sequence_refused || asks_terminal(byte) || takes_screen(byte);
  if (refused && cursor.sequence_held) return Passage::Refuse;
  control_sequence_ends(byte, cursor.sequence_intermediate == 0);
  carry_out_control_sequence(byte);
  return Passage::Send;
}

void take_parameter_byte(uint8_t byte) {
  if (cursor.parameter_count == 0) cursor.parameter_count = 1;
  if (byte == ';' || byte == ':') {
    if (cursor.parameter_count < PARAMETER_LIMIT) cursor.parameters[cursor.parameter_count] = 0;
    ++cursor.parameter_count;
    return;
  }
  if (byte < '0' || byte > '9' || cursor.parameter_count > PARAMETER_LIMIT) return;
  int& value = cursor.parameters[cursor.parameter_count - 1];
  if (value < 100000) value = value * 10 + (byte - '0');
}

Passage control_sequence_byte(uint8_t byte) {
  if (byte >= 0x40 && byte <= 0x7E) return control_sequence_final(byte);
  if (byte >= 0x20 && byte <= 0x2F) {
    if (cursor.sequence_intermediate == 0) cursor.sequence_intermediate = byte;
    cursor.escape_state = CONTROL_SEQUENCE_INTERMEDIATE;
  } else if (cursor.escape_state == CONTROL_SEQUENCE_INTERMEDIATE ||
             (cursor.escape_state == CONTROL_SEQUENCE_PARAMETER && byte >= 0x3C)) {
    // A parameter after an intermediate, or a private marker after a
    // parameter: terminals part ways.
    break_sequence();
    return Passage::Send;
  } else if (byte < 0x3C) {
    cursor.escape_state = CONTROL_SEQUENCE_PARAMETER;
    take_parameter_byte(byte);
  } else if (cursor.sequence_marker == 0) {
    cursor.sequence_marker = byte;
  }
  if (byte >= 0x30 && byte <= 0x3F) control_sequence_parameter(byte);
  return Passage::Hold;
}

// --- Strings -------------------------------------------------------------------

// How far the opening of a string has been read, to tell a question from
// the rest: DECRQSS and XTGETTCAP open a device control string with "$q" or
// "+q" after its parameters; an operating system command asks with "?" for
// a value (";?" followed by ';' or the end).
enum StringScan : uint8_t {
  DEVICE_PARAMETERS,    // a device control string's parameters
  DEVICE_INTERMEDIATE,  // after its intermediate '$' or '+'
  OTHER_INTERMEDIATE,   // after another one
  SCANNED,              // the opening is read; nothing more to learn
  COMMAND_TEXT,         // an operating system command's text
  AFTER_SEPARATOR,      // just after a ';' there
  AFTER_QUESTION,       // after ";?"
};

void scan_string_byte(uint8_t byte) {
  switch (cursor.string_scan) {
    case DEVICE_PARAMETERS:
      if (byte == '$' || byte == '+') {
        cursor.string_scan = DEVICE_INTERMEDIATE;
      } else if (byte < 0x30 || byte > 0x3F) {
        cursor.string_scan = byte >= 0x20 && byte <= 0x2F ? OTHER_INTERMEDIATE : SCANNED;
      }
      break;
    case DEVICE_INTERMEDIATE:
      if (byte == 'q') cursor.string_asks = true;
      cursor.string_scan = SCANNED;
      break;
    case OTHER_INTERMEDIATE:
      if (byte < 0x20 || byte > 0x2F) cursor.string_scan = SCANNED;
      break;
    case COMMAND_TEXT:
    case AFTER_SEPARATOR:
    case AFTER_QUESTION:
      if (cursor.string_scan == AFTER_QUESTION && byte == ';') cursor.string_asks = true;
      cursor.string_scan = byte == ';'                                            ? AFTER_SEPARATOR
                           : byte == '?' && cursor.string_scan == AFTER_SEPARATOR ? AFTER_QUESTION
                                                                                  : COMMAND_TEXT;
      break;
    default: break;
  }
}

// The string ends here: one that asks is given up instead (see Passage).
Passage end_string() {
  cursor.escape_state = GROUND;
  if (cursor.string_scan == AFTER_QUESTION) cursor.string_asks = true;
  return cursor.string_asks ? Passage::CancelString : Passage::Send;
}

void open_string(uint8_t byte) {
  cursor.escape_state = byte == ']' ? OPERATING_SYSTEM_COMMAND : CONTROL_STRING;
  cursor.string_opened = 1;
  cursor.string_asks = false;
  cursor.string_scan = byte == ']' ? COMMAND_TEXT : byte == 'P' ? DEVICE_PARAMETERS : SCANNED;
}

// --- Escape sequences ------------------------------------------------------------

Passage escape_byte(uint8_t byte) {
  switch (cursor.escape_state) {
    case ESCAPE:
      if (byte == '[') {
        cursor.escape_state = CONTROL_SEQUENCE;
        control_sequence_begins();
        return Passage::Hold;
      }
      if (byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X') {
        open_string(byte);
        return Passage::Send;
      }
      if (byte >= 0x20 && byte <= 0x2F) {
        cursor.escape_state = ESCAPE_INTERMEDIATE;
        return Passage::Hold;
      }
      cursor.escape_state = GROUND;
      // A full reset would take the screen; DECID asks for an answer.
      if (byte == 'c' || byte == 'Z') return Passage::Refuse;
      if (byte == '=' || byte == '>') note_mode('=', 0, byte == '=');
      cursor.column = UNKNOWN;  // ESC 8, ESC M, ESC E and the like move it
      if (!escape_keeps_row(byte)) cursor.text_moved_row = true;
      return Passage::Send;
    case ESCAPE_INTERMEDIATE:
      if (byte >= 0x30) cursor.escape_state = GROUND;
      return cursor.sequence_refused ? Passage::Refuse
             : byte >= 0x30          ? Passage::Send
                                     : Passage::Hold;
    case CONTROL_SEQUENCE:
    case CONTROL_SEQUENCE_PARAMETER:
    case CONTROL_SEQUENCE_INTERMEDIATE: {
      const Passage passage = control_sequence_byte(byte);
      return cursor.sequence_refused && passage == Passage::Hold ? Passage::Refuse : passage;
    }
    case CONTROL_STRING:
    case OPERATING_SYSTEM_COMMAND:
      if (byte == ESC) {
        cursor.escape_state = CONTROL_STRING_ESCAPE;
        return Passage::Hold;
      }
      scan_string_byte(byte);
      return Passage::Send;
    default:  // CONTROL_STRING_ESCAPE: ESC \ ends the string; any other ESC
      // ends it as well and starts a sequence of its own
      if (byte == '\\') return end_string();
      (void)end_string();  // string_asks tells how
      start_sequence();
      cursor.string_ended_by_escape = true;
      if (byte == ESC) return Passage::Hold;  // a second ESC is that sequence's own start
      return escape_byte(byte);
  }
}

// A C1 control is ESC and a byte 40h lower: CSI, DCS, OSC and the other
// string openers start a sequence the terminal swallows. It is sent as it
// came, as part of a character; only its effect on the cursor is followed.
void c1_control(uint8_t byte) {
  cursor.column = UNKNOWN;
  start_sequence();
  cursor.sequence_held = false;
  (void)escape_byte(static_cast<uint8_t>(byte - 0x40));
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
Passage followed_sequence_byte(uint8_t byte) {
  const uint8_t escape = cursor.escape_state;
  // The commonest: a digit or separator of a held control sequence's
  // parameters (a colour's, say).
  if ((escape == CONTROL_SEQUENCE || escape == CONTROL_SEQUENCE_PARAMETER) && byte >= 0x30 &&
      byte < 0x3C && cursor.sequence_held && ++cursor.sequence_length <= SEQUENCE_LIMIT) {
    cursor.escape_state = CONTROL_SEQUENCE_PARAMETER;
    take_parameter_byte(byte);
    control_sequence_parameter(byte);
    return Passage::Hold;
  }
  const bool in_string = escape == CONTROL_STRING || escape == OPERATING_SYSTEM_COMMAND ||
                         escape == CONTROL_STRING_ESCAPE;
  const bool held = cursor.sequence_held && !in_string && escape != BROKEN_SEQUENCE;
  if (held && ++cursor.sequence_length > SEQUENCE_LIMIT) cursor.sequence_refused = true;
  // Terminals drop DEL. After a string's ESC it stays held with the ESC, which
  // the byte that tells still decides: sent, it would leave the terminal
  // inside an escape sequence that a refusal or a CAN in place of the
  // string's end could not close.
  if (byte == DEL) return held || escape == CONTROL_STRING_ESCAPE ? Passage::Hold : Passage::Send;
  if (byte == CAN || byte == SUB) {
    cursor.escape_state = GROUND;
    cursor.column = UNKNOWN;
    return Passage::Send;  // the terminal gives the sequence up as well
  }
  if (byte >= 0x80) {
    // In a string, bytes from A0h up are its text; C1 bytes there, ST
    // included, leave the terminals in doubt, and the pause ends the string.
    // A 9Ch there may be the string's ST, alone or as the last byte of
    // U+009C: terminals that take it so would answer a string that asks,
    // which is given up there. After a string's ESC, which goes out with
    // it, no terminal agrees either.
    if (byte == 0x9C && (escape == CONTROL_STRING || escape == OPERATING_SYSTEM_COMMAND) &&
        (cursor.string_asks || cursor.string_scan == AFTER_QUESTION))
      return end_string();
    if (!in_string || escape == CONTROL_STRING_ESCAPE) break_sequence();
    if (!cursor.utf8 && byte < 0xA0) cursor.column = UNKNOWN;
    return Passage::Send;
  }
  if (escape == BROKEN_SEQUENCE) {
    if (byte == ESC) start_sequence();
    if (byte >= 0x40) cursor.escape_state = GROUND;
    return byte == ESC ? Passage::Hold : Passage::Send;
  }
  if (byte == ESC && !in_string) {
    start_sequence();  // the sequence held is given up for a new one
    return Passage::Restart;
  }
  if (byte < 0x20 && byte != ESC && !in_string) {
    // Carried out as it comes, as terminals do inside a sequence, whatever
    // becomes of the sequence; ENQ asks, and is not sent.
    const Passage passage = control_byte(byte);
    // Opened by a C1 control in UTF-8, which not every terminal reads as
    // one, the sequence may have been shown as text: the cursor went on from
    // where it stood, which is not known.
    if (!cursor.sequence_held) cursor.column = UNKNOWN;
    if (passage == Passage::Refuse) return held ? Passage::Skip : Passage::Refuse;
    return held ? Passage::Aside : Passage::Send;
  }
  if (byte == BEL && escape == OPERATING_SYSTEM_COMMAND)
    return end_string();  // BEL ends an OSC only
  // Some terminals take BEL for the end of a device control string as
  // well, and would answer one that asks: it is given up there.
  if (byte == BEL && escape == CONTROL_STRING && cursor.string_asks) return end_string();
  // After the string's ESC, which stays held, a control goes out first: a
  // BEL would end the string for those terminals all the same, and one that
  // asks is given up there too.
  if (byte == BEL && escape == CONTROL_STRING_ESCAPE &&
      (cursor.string_asks || cursor.string_scan == AFTER_QUESTION))
    return end_string();
  if (byte < 0x20 && byte != ESC) {
    // In a string: carried out by some terminals only, or, as BEL in a
    // device control string, taken by some for its end. After the string's
    // ESC it goes first: the ESC stays held until the byte that tells.
    cursor.column = UNKNOWN;
    return escape == CONTROL_STRING_ESCAPE ? Passage::Aside : Passage::Send;
  }
  return escape_byte(byte);
}

Passage sequence_byte(uint8_t byte) {
  const bool opened_by_c1 = !cursor.sequence_held;
  const Passage passage = followed_sequence_byte(byte);
  if (!opened_by_c1) return passage;
  // Opened by a C1 control, which went out with its character: the rest
  // goes as it comes, followed all the same, unless an ESC of the text's
  // own opens what follows.
  if (passage == Passage::Restart) return Passage::Hold;
  if (cursor.sequence_held || cursor.escape_state == CONTROL_STRING_ESCAPE) return passage;
  return passage == Passage::CancelString ? passage : Passage::Send;
}

// wcwidth's answers for the characters of the first 64K, kept as they come:
// the locale is chosen once, at start. 0: not asked yet; else the width + 2.
int8_t known_widths[0x10000];

int width_of(uint32_t code_point) {
  int8_t& known = known_widths[code_point];
  if (known == 0) known = static_cast<int8_t>(wcwidth(static_cast<wchar_t>(code_point)) + 2);
  return known - 2;
}

// The character of two or three bytes at `bytes`, of `left` bytes, as the
// long way would take it whole; 0 where it would not (cut short, overlong,
// a surrogate, a C1 control, of four bytes): the long way decides those.
int utf8_character_length(const uint8_t* bytes, size_t left, uint32_t& code_point) {
  const uint8_t lead = bytes[0];
  if (lead >= 0xC2 && lead <= 0xDF) {
    if (left < 2 || (bytes[1] & 0xC0) != 0x80) return 0;
    code_point = (lead & 0x1Fu) << 6 | (bytes[1] & 0x3Fu);
    return code_point >= 0xA0 ? 2 : 0;
  }
  if (lead < 0xE0 || lead > 0xEF || left < 3) return 0;
  if ((bytes[1] & 0xC0) != 0x80 || (bytes[2] & 0xC0) != 0x80) return 0;
  code_point = (lead & 0x0Fu) << 12 | (bytes[1] & 0x3Fu) << 6 | (bytes[2] & 0x3Fu);
  const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
  return code_point >= 0x800 && !surrogate ? 3 : 0;
}

// A byte below 20h or from 7Fh up among the eight at `bytes` (read from
// memory in its order): each such byte, or one after it, shows its high
// bit. Less 20h, a printable byte is below 5Fh, so neither it nor it plus
// 21h has the high bit; a borrow from below 20h or a carry out of FFh only
// reaches the byte after one.
uint64_t outside_printable_ascii(const uint8_t* bytes) {
  constexpr uint64_t ONES = 0x0101010101010101;
  constexpr uint64_t HIGH_BITS = 0x8080808080808080;
  uint64_t eight;
  memcpy(&eight, bytes, sizeof eight);
  const uint64_t from_space = eight - 0x20 * ONES;
  return ((from_space + 0x21 * ONES) | from_space) & HIGH_BITS;
}

// Where the first byte outside printable ASCII is among eight, given the
// high bits.
size_t first_marked(uint64_t high_bits) {
  const int bit = std::endian::native == std::endian::little ? std::countr_zero(high_bits)
                                                             : std::countl_zero(high_bits);
  return static_cast<size_t>(bit / 8);
}

// How many of the `count` bytes from `bytes` on are printable ASCII, eight
// at a time.
[[gnu::always_inline]] inline size_t printable_ascii(const uint8_t* bytes, size_t count) {
  size_t at = 0;
  for (; at + 8 <= count; at += 8)
    if (const uint64_t marked = outside_printable_ascii(bytes + at); marked != 0)
      return at + first_marked(marked);
  // The last eight again, overlapping those seen.
  if (at != count && count >= 8) {
    const uint64_t marked = outside_printable_ascii(bytes + count - 8);
    return marked == 0 ? count : count - 8 + first_marked(marked);
  }
  while (at < count && static_cast<uint8_t>(bytes[at] - 0x20) < 0x7F - 0x20) ++at;
  return at;
}

// The column after a character `width` wide shown at `column`, as advance
// gives it; the character wraps when it does not fit.
// How many of the `left` bytes from `bytes` on are printable ASCII that
// stops short of the last column, the cursor in `column`, below `columns`.
[[gnu::always_inline]] inline size_t ascii_short_of_last_column(const uint8_t* bytes, size_t left,
                                                                int column, int columns) {
  const size_t room = static_cast<size_t>(columns - column);
  return printable_ascii(bytes, left < room ? left : room);
}

int column_after(int column, int width, int columns) {
  return column + width > columns ? width : column + width;
}

// follow_run's way on from a byte at `at` that is no printable ASCII short
// of the last column, the cursor in `column`: characters of several bytes,
// the last column, and the ASCII between. Out of line, so that plain ASCII,
// the commonest, keeps its registers. Gives where it stopped.
[[gnu::noinline]] size_t follow_characters(const uint8_t* bytes, size_t count, size_t at,
                                           int column) {
  const int columns = state.size.columns;
  const bool utf8 = cursor.utf8;
  uint32_t last_code_point = 0;
  int last_length = 0;
  for (;;) {
    const uint8_t byte = bytes[at];
    if (static_cast<uint8_t>(byte - 0x20) < 0x7F - 0x20) {
      column = column_after(column, 1, columns);
      ++at;
    } else if (byte < 0x80) {
      break;  // a control, DEL
    } else if (!utf8) {
      if (byte < 0xA0) break;
      column = column_after(column, 1, columns);
      ++at;
    } else {
      uint32_t code_point = 0;
      const int length = utf8_character_length(bytes + at, count - at, code_point);
      if (length == 0) break;
      const int width = width_of(code_point);
      if (width < 0 || (width == 0 && column == columns)) break;
      if (width > 0) column = column_after(column, width, columns);
      at += static_cast<size_t>(length);
      last_code_point = code_point;
      last_length = length;
    }
    if (at == count) break;
    if (column < columns) {
      // Printable ASCII short of the last column: one column each.
      const size_t plain = ascii_short_of_last_column(bytes + at, count - at, column, columns);
      column += static_cast<int>(plain);
      at += plain;
      if (at == count) break;
    }
  }
  if (last_length != 0) {
    // What the long way's decoding leaves behind.
    cursor.pending_code_point = last_code_point;
    cursor.pending_minimum = last_length == 2 ? 0x80 : 0x800;
  }
  cursor.column = column;
  return at;
}

// The length of the SGR from the ESC at `bytes` on, of `count` bytes, where
// it is whole there and the long way would take it in one go (see
// follow_control_sequence): ESC [, parameter bytes and m within the limit,
// no private marker. 0 where it is not.
size_t whole_sgr_length(const uint8_t* bytes, size_t count) {
  if (count < 3 || bytes[1] != '[') return 0;
  const size_t most = count < SEQUENCE_LIMIT ? count : SEQUENCE_LIMIT;
  size_t at = 2;
  while (at < most && bytes[at] >= 0x30 && bytes[at] < 0x3C) ++at;
  return at < most && bytes[at] == 'm' ? at + 1 : 0;
}

// A whole SGR of `length` bytes at `bytes` in plain text, left as the long
// way leaves it: begun, its parameters given to the rendition, ended.
void take_whole_sgr(const uint8_t* bytes, size_t length) {
  start_sequence();
  control_sequence_begins();
  cursor.sequence_length = static_cast<int>(length);
  cursor.escape_state = GROUND;
  control_sequence_taken('m', true, bytes + 2, length - 3);
}

}  // namespace

size_t follow_run(const uint8_t* bytes, size_t count, FollowedSequences& sequences) {
  // Plain text so far (as plain_column_limit tells, which also waits for a
  // page's first character, since it may join the one before the pause),
  // and a column known: two columns at least, so that any character fits
  // on a row. A continue not yet seen is the long way's to catch up with at
  // the first byte it takes.
  const int columns = state.size.columns;
  if (cursor.plain_column_limit == 0 || cursor.column < 0 || columns < 2 ||
      state.notes.continues != cursor.continues_seen)
    return 0;
  size_t at = 0;
  for (;;) {
    const int column = cursor.column;
    if (column < columns) {
      // The commonest: printable ASCII short of the last column.
      const size_t plain = ascii_short_of_last_column(bytes + at, count - at, column, columns);
      cursor.column = column + static_cast<int>(plain);
      at += plain;
    }
    if (at != count && bytes[at] >= 0x20) at = follow_characters(bytes, count, at, cursor.column);
    // A whole SGR goes on with the text: it moves nothing. After a
    // character of several bytes, which the long way keeps until the next
    // byte, it is the long way's, as any other control is.
    if (at == count || bytes[at] != ESC || (at != 0 && bytes[at - 1] >= 0x80)) break;
    const size_t length = whole_sgr_length(bytes + at, count - at);
    if (length == 0) break;
    take_whole_sgr(bytes + at, length);
    if (sequences.end != at) sequences.begin = at;
    at += length;
    sequences.end = at;
  }
  if (at == 0) return 0;                // the long way's, as it stands
  cursor.plain_column_limit = columns;  // plain text still, as tested above
  return at;
}

namespace {

// Parameter bytes (digits, ':' and ';') in a row, as take_parameter_byte
// reads them, the one being read kept aside until it ends; past the limit
// none is kept.
[[gnu::noinline]] void take_parameters(const uint8_t* bytes, size_t count) {
  int parameter_count = cursor.parameter_count == 0 ? 1 : cursor.parameter_count;
  int value = parameter_count <= PARAMETER_LIMIT ? cursor.parameters[parameter_count - 1] : 0;
  for (size_t at = 0; at < count; ++at) {
    const uint8_t byte = bytes[at];
    if (byte <= '9') {
      if (value < 100000) value = value * 10 + (byte - '0');
    } else {  // ':' or ';'
      if (parameter_count <= PARAMETER_LIMIT) cursor.parameters[parameter_count - 1] = value;
      ++parameter_count;
      value = 0;
    }
  }
  if (parameter_count <= PARAMETER_LIMIT) cursor.parameters[parameter_count - 1] = value;
  cursor.parameter_count = parameter_count;
}

}  // namespace

size_t follow_control_sequence(const uint8_t* bytes, size_t count, Passage& passage) {
  // A sequence held from its ESC, with no pause on and nothing refused or
  // unfinished: otherwise, and for an intermediate byte or a marker after a
  // parameter, the long way decides. No byte taken may pass the limit.
  const uint8_t escape = cursor.escape_state;
  if ((escape != ESCAPE && escape != CONTROL_SEQUENCE && escape != CONTROL_SEQUENCE_PARAMETER) ||
      !cursor.sequence_held || cursor.sequence_refused || cursor.string_ended_by_escape ||
      cursor.pending_continuations != 0 || state.text.pausing)
    return 0;
  const size_t room = static_cast<size_t>(SEQUENCE_LIMIT - cursor.sequence_length);
  if (count > room) count = room;
  size_t at = 0;
  uint8_t escape_now = escape;
  if (escape == ESCAPE) {
    if (count == 0 || bytes[0] != '[') return 0;
    escape_now = CONTROL_SEQUENCE;
    control_sequence_begins();
    at = 1;
  }
  catch_up_with_continues();
  const size_t parameters_begin = at;
  // Private markers, before any parameter.
  if (escape_now == CONTROL_SEQUENCE) {
    for (; at < count && bytes[at] >= 0x3C && bytes[at] <= 0x3F; ++at)
      if (cursor.sequence_marker == 0) cursor.sequence_marker = bytes[at];
  }
  const size_t numbers_begin = at;
  while (at < count && bytes[at] >= 0x30 && bytes[at] < 0x3C) ++at;
  if (at != numbers_begin) escape_now = CONTROL_SEQUENCE_PARAMETER;
  // The numbers are looked at only at a final byte that may ask or take the
  // screen, or that sets modes; once a sequence has ended they mean nothing.
  // An SGR ends here: its numbers are not read.
  const bool sgr_ends = at < count && bytes[at] == 'm' && cursor.sequence_marker == 0;
  if (at != numbers_begin && !sgr_ends) take_parameters(bytes + numbers_begin, at - numbers_begin);
  cursor.sequence_length += static_cast<int>(at);
  const uint8_t* const parameters = bytes + parameters_begin;
  const size_t parameter_bytes = at - parameters_begin;
  // Where the rendition gathered none of the sequence before, it takes the
  // parameters from here at the final byte.
  const bool whole = escape == ESCAPE;
  if (at == count || bytes[at] < 0x40 || bytes[at] > 0x7E) {
    cursor.escape_state = escape_now;
    control_sequence_parameters(parameters, parameter_bytes);
    passage = Passage::Hold;  // plain_column_limit stays 0
    return at;
  }
  const uint8_t final_byte = bytes[at];
  ++cursor.sequence_length;
  if (sgr_ends) {
    // SGR, as control_sequence_final takes it: colours only.
    cursor.escape_state = GROUND;
    if (whole) {
      control_sequence_taken(final_byte, true, parameters, parameter_bytes);
    } else {
      control_sequence_parameters(parameters, parameter_bytes);
      control_sequence_ends(final_byte, true);
    }
    passage = Passage::Release;
  } else {
    cursor.escape_state = escape_now;
    if (!whole) control_sequence_parameters(parameters, parameter_bytes);
    passage = control_sequence_final(final_byte, whole ? parameters : nullptr, parameter_bytes) ==
                      Passage::Send
                  ? Passage::Release
                  : Passage::Refuse;
  }
  update_plain_column_limit();
  return at + 1;
}

void update_plain_column_limit() {
  // Until the page's first character has come (after a vertical tab, say,
  // which moves nothing), text goes the long way, which notes that it has:
  // a mark after that character joins it, not the one before the pause.
  const bool plain = !state.text.pausing && cursor.escape_state == GROUND &&
                     cursor.pending_continuations == 0 && state.text.character_length == 0 &&
                     !state.text.page_starting;
  cursor.plain_column_limit = plain ? state.size.columns : 0;
}

void follow_locale() {
  setlocale(LC_CTYPE, "");
  cursor.utf8 = strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

namespace {

Passage follow_sequence_byte(uint8_t byte) {
  cursor.string_ended_by_escape = false;
  const Passage passage = sequence_byte(byte);
  update_plain_column_limit();
  return passage == Passage::Send ? Passage::Release : passage;
}

Passage follow_control_byte(uint8_t byte) {
  if (cursor.pending_continuations != 0) {  // a character cut short: shown now, or later
    cursor.pending_continuations = 0;
    cursor.column = UNKNOWN;
  }
  const Passage passage = control_byte(byte);  // DEL shows nothing
  update_plain_column_limit();
  return passage;
}

void follow_character_byte(uint8_t byte) {
  if (byte >= 0x20 && byte < 0x7F) {
    if (cursor.pending_continuations != 0) {
      cursor.pending_continuations = 0;
      cursor.column = UNKNOWN;
    }
    advance(1);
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

}  // namespace

bool follow_escape() {
  if (state.text.pausing || cursor.escape_state != GROUND || cursor.pending_continuations != 0)
    return false;
  catch_up_with_continues();
  start_sequence();
  cursor.plain_column_limit = 0;
  return true;
}

// Each way ends in a call of its own: a line end, the commonest byte here,
// keeps nothing across a call.
Passage follow_other_byte(uint8_t byte) {
  catch_up_with_continues();
  if (cursor.escape_state != GROUND) [[unlikely]]
    return follow_sequence_byte(byte);
  if (byte < 0x20 || byte == DEL) return follow_control_byte(byte);
  follow_character_byte(byte);
  return Passage::Send;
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
