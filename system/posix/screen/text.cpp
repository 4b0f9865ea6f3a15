#include "system/posix/screen/text.hpp"

#include <string.h>
#include <wchar.h>

#include "system/posix/screen/cells.hpp"
#include "system/posix/screen/text_rendition.hpp"
#include "system/posix/terminal/cursor_report.hpp"
#include "system/posix/terminal/size.hpp"

namespace posix {

namespace {

TextPart& text = state.text;

constexpr uint8_t ESC = 0x1B;
constexpr uint8_t VT = 0x0B;
constexpr uint8_t FF = 0x0C;
constexpr uint8_t CR = 0x0D;
constexpr uint8_t LF = 0x0A;

bool unfinished_character() {
  return state.cursor.pending_continuations != 0;
}

// Whole or cut short, a character is the first of the page: a mark after it
// joins it.
void send_character() {
  output_bytes(reinterpret_cast<char*>(text.character), text.character_length);
  text.page_starting = false;
}

// Terminals part ways on how a string ends (BEL, CAN, a second ESC): once
// the text opened one, the pause ends it as every terminal honours, or
// else the banner would be taken into it, and all the pages after.
// A plain terminal reads no sequence: it is sent none.
void end_text_strings() {
  if (end_text_sequences() && !state.terminal.plain) output_sequence(END_OF_STRING);
}

// The terminal's output turns each LF into CR LF: a CR still gathered just
// before an LF would reach the terminal twice, so it goes once, as the LF's.
// A line of a text with CR LF ends, or with bare LFs handed over as CR LF,
// then costs the terminal one byte less.
void take_back_return(uint8_t byte) {
  if (byte == LF && state.terminal.line_feed_returns) take_back_last(static_cast<char>(CR));
}

// The sequence held back goes out as it is.
void let_go_held_sequence() {
  output_bytes(reinterpret_cast<char*>(text.sequence), text.sequence_length);
  text.sequence_length = 0;
  text.sequence_ends_string = false;
}

// The sequence held back is not sent, where the terminal's own ESC ends any
// string it has open: at a pause, at the end.
void forget_held_sequence() {
  text.sequence_length = 0;
  text.sequence_ends_string = false;
}

// The sequence held back is not sent. An ESC of it that ended a string is
// replaced by CAN, so that the string still ends.
void drop_held_sequence() {
  if (text.sequence_ends_string) output_sequence(CANCEL);
  forget_held_sequence();
}

void hold_sequence_byte(uint8_t byte) {
  // Past the limit the follower refuses the sequence: only DEL, which
  // terminals drop, can fill the bytes held first.
  if (text.sequence_length == SEQUENCE_LIMIT) return;
  text.sequence[text.sequence_length++] = byte;
}

// What went out from `began` to `ended` was the text's sequences: the span
// of those sent one after another grows.
void note_sequences_sent(uint64_t began, uint64_t ended) {
  if (ended <= began) return;
  if (text.sequences_ended != began) text.sequences_began = began;
  text.sequences_ended = ended;
}

void note_sequence_output(uint64_t began) {
  note_sequences_sent(began, output_position());
}

void send_sequence_byte(uint8_t byte, Passage passage);

// A byte of a sequence, or one that ends or refuses it (see Passage).
void show_sequence_byte(uint8_t byte, Passage passage) {
  const uint64_t began = output_position();
  send_sequence_byte(byte, passage);
  note_sequence_output(began);
}

void send_sequence_byte(uint8_t byte, Passage passage) {
  if (state.cursor.string_ended_by_escape) {
    // The ESC held ended a string. A string that asked is given up with CAN
    // in its place; else a second ESC lets it go as it came, the first.
    // Otherwise it begins what follows, and is held with it. (A control
    // after it let it go already: it went out as it came.)
    const bool asked = state.cursor.string_asks;
    const bool escape_held = text.sequence_length != 0;
    text.sequence_length = 0;
    if (asked) output_sequence(CANCEL);
    if (byte == ESC && !asked && escape_held) output_byte(ESC);
    if (byte != ESC && escape_held) text.sequence[text.sequence_length++] = ESC;
    // Either way a refusal gives up with CAN what the terminal has open: the
    // string, or the ESC let go that ended it.
    text.sequence_ends_string = !asked && escape_held;
  }
  switch (passage) {
    case Passage::Send:
    case Passage::Release:
      if (text.sequence_length == 0) take_back_return(byte);
      let_go_held_sequence();
      output_byte(byte);
      break;
    case Passage::Hold: hold_sequence_byte(byte); break;
    case Passage::Aside:
      take_back_return(byte);
      output_byte(byte);
      break;
    case Passage::Skip: break;
    case Passage::Refuse: drop_held_sequence(); break;
    case Passage::Restart:
      drop_held_sequence();
      hold_sequence_byte(byte);
      break;
    case Passage::CancelString:
      text.sequence_length = 0;
      text.sequence_ends_string = false;
      output_sequence(CANCEL);
      break;
  }
}

void resume_text() {
  if (text.character_length == 0) return;
  uint8_t before[sizeof text.character];
  const int count = text.character_length - 1;  // the last comes again
  memcpy(before, text.character, sizeof before);
  text.character_length = 0;
  for (int i = 0; i < count; ++i) show_text_byte(before[i]);
}

// Drawn by terminals on the cell of the character before: a combining mark,
// a joiner or variation selector, the skin tone of an emoji.
bool joins_the_one_before(uint32_t code_point) {
  if (code_point >= 0x1F3FB && code_point <= 0x1F3FF) return true;
  return code_point >= 0x300 && wcwidth(static_cast<wchar_t>(code_point)) == 0;
}

// The UTF-8 character that ends at `end` in `bytes`: where it begins, and
// its code point, or -1 where the bytes are no whole character.
long character_before(const uint8_t* bytes, size_t end, size_t& begin) {
  begin = end;
  while (begin > 0 && end - begin < 4 && (bytes[begin - 1] & 0xC0) == 0x80) --begin;
  if (begin == 0) return -1;
  const uint8_t lead = bytes[--begin];
  const size_t length = end - begin;
  const size_t expected = lead < 0x80    ? 1
                          : lead >= 0xF0 ? 4
                          : lead >= 0xE0 ? 3
                          : lead >= 0xC0 ? 2
                                         : 0;
  if (length != expected) return -1;
  uint32_t code_point = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = begin + 1; i < end; ++i) code_point = (code_point << 6) | (bytes[i] & 0x3F);
  return static_cast<long>(code_point);
}

// At a pause: the character last sent before the one that comes again on the
// new page, with the marks that joined it. Should the new page start with a
// mark, it is sent again before it, or the mark would be drawn on nothing.
// Only text sent since the last pause counts.
// Sequences sent last, the text's colours say, are passed over up to this
// many bytes; past that no character is sent again.
constexpr size_t SEQUENCES_PASSED = 48;

void keep_cluster() {
  text.cluster_length = 0;
  if (!state.cursor.utf8) return;
  // The text's sequences sent last are no character: the one before them is.
  const uint64_t position = output_position();
  const uint64_t passed = text.sequences_ended == position ? position - text.sequences_began : 0;
  if (passed > SEQUENCES_PASSED) return;
  uint8_t tail[CLUSTER_SIZE + SEQUENCES_PASSED];
  const uint64_t since_pause = position - text.text_began;
  const uint64_t wanted = CLUSTER_SIZE + passed;
  const size_t read = last_output(tail, since_pause < wanted ? since_pause : wanted);
  if (read < passed) return;
  size_t length = read - passed;
  // A character completed by the byte that filled the page comes again;
  // one still unfinished was never sent.
  if (text.character_length != 0 && !unfinished_character())
    length = length > text.character_length ? length - text.character_length : 0;
  size_t at = length;
  for (;;) {
    size_t begin = 0;
    const long code_point = character_before(tail, at, begin);
    if (code_point < 0) return;
    at = begin;
    if (joins_the_one_before(static_cast<uint32_t>(code_point))) continue;
    if (code_point < 0x20 || wcwidth(static_cast<wchar_t>(code_point)) <= 0) return;
    break;
  }
  text.cluster_length = static_cast<uint8_t>(length - at);
  memcpy(text.cluster, tail + at, text.cluster_length);
}

void send_cluster() {
  for (uint8_t i = 0; i < text.cluster_length; ++i) {
    // A character's bytes, never a sequence's: each goes as it is.
    if (!follow_plain_text_byte(text.cluster[i])) (void)follow_other_byte(text.cluster[i]);
    output_byte(text.cluster[i]);
  }
}

// The cluster goes before the mark just completed, which the follower took
// from where the cursor stood: a skin tone, two columns wide, at the last
// column wraps or not by what stands before it. The mark is followed again
// after the cluster, as the terminal gets them.
void send_cluster_before_mark(int column_before_mark) {
  if (state.cursor.column != UNKNOWN) state.cursor.column = column_before_mark;
  send_cluster();
  for (uint8_t i = 0; i < text.character_length; ++i) (void)follow_other_byte(text.character[i]);
}

// A followed run ending in a multi-byte character leaves it as the long
// way does: the character the last text byte is part of, for a pause to
// send whole again.
void keep_last_character(const uint8_t* bytes, size_t count) {
  if (!state.cursor.utf8 || bytes[count - 1] < 0x80) return;
  size_t start = count - 1;
  while (start > 0 && (bytes[start] & 0xC0) == 0x80) --start;
  text.character_length = static_cast<uint8_t>(count - start);
  memcpy(text.character, bytes + start, text.character_length);
  update_plain_column_limit();
}

// A control sequence held back, followed in one go where the follower can
// (see follow_control_sequence): its bytes held, and at its final byte sent
// with them or not sent, as the long way does. Gives how many it took.
// Where the gathered output could fill up among them, none: the long way
// takes them, so that the writes fall where they would.
size_t show_control_sequence(const uint8_t* bytes, size_t count) {
  if (state.output.length + SEQUENCE_LIMIT + count > OUTPUT_CAPACITY) return 0;
  // Every byte held before the final one fits.
  const size_t room = SEQUENCE_LIMIT - text.sequence_length;
  Passage passage = Passage::Hold;
  const size_t taken = follow_control_sequence(bytes, count < room ? count : room, passage);
  if (taken == 0) return 0;
  if (passage == Passage::Hold) {
    memcpy(text.sequence + text.sequence_length, bytes, taken);
    text.sequence_length = static_cast<uint8_t>(text.sequence_length + taken);
    return taken;
  }
  // The bytes of the sequence need not be held: they go out, or not at all.
  text.character_length = 0;
  const uint64_t began = output_position();
  if (passage == Passage::Release) {
    if (text.sequence_length == 1) {
      output_byte(text.sequence[0]);  // the commonest: its ESC alone
    } else {
      output_bytes(reinterpret_cast<char*>(text.sequence), text.sequence_length);
    }
    output_fitting_bytes(reinterpret_cast<const char*>(bytes), taken);
    text.sequence_length = 0;
    text.sequence_ends_string = false;
  } else {
    drop_held_sequence();
  }
  note_sequence_output(began);
  if (state.cursor.column == UNKNOWN) text.page_starting = false;
  return taken;
}

}  // namespace

void show_other_text_byte(uint8_t byte) {
  if (text.pausing) end_pause();
  // Terminals move down a row for both, the count for neither: a form feed
  // only returns to column 0 there, and a vertical tab changes nothing.
  if (byte == VT) return;
  if (byte == FF) byte = CR;
  const bool was_unfinished = unfinished_character();
  const int column_before = state.cursor.column;
  const Passage passage = follow_plain_text_byte(byte) ? Passage::Send : follow_other_byte(byte);
  const bool continues = was_unfinished && (byte & 0xC0) == 0x80;
  if (passage != Passage::Send) {
    // The follower's limit stands: no plain text while a sequence is held.
    if (passage == Passage::Hold && !was_unfinished && !state.cursor.string_ended_by_escape &&
        text.sequence_length < SEQUENCE_LIMIT) {
      text.sequence[text.sequence_length++] = byte;  // the commonest: a sequence goes on
      return;
    }
    if (was_unfinished && !continues) send_character();  // cut short by the ESC
    if (!continues) text.character_length = 0;
    show_sequence_byte(byte, passage);
    // Where the column is lost (a sequence broken, say), the terminal may
    // have shown a character: a mark after it is not sent another.
    if (state.cursor.column == UNKNOWN) text.page_starting = false;
    return;
  }
  if (!continues) {
    // A character cut short goes as it is, before the byte that cut it.
    if (was_unfinished) send_character();
    text.character_length = 0;
  }
  if (!continues && !unfinished_character()) {
    take_back_return(byte);
    output_byte(byte);
  } else {
    // Held back until the character is complete: a pause, whose own
    // sequences would cut it, then sends none of it before the banner.
    text.character[text.character_length++] = byte;
    if (!unfinished_character()) {
      if (text.page_starting && joins_the_one_before(state.cursor.pending_code_point))
        send_cluster_before_mark(column_before);
      send_character();
    }
  }
  if (!unfinished_character()) text.page_starting = false;
  update_plain_column_limit();  // a character held or let go
}

void show_text_run(const uint8_t* bytes, size_t count) {
  for (;;) {
    // Until the text is plain, its bytes go the long way: the first after a
    // pause ends it, a sequence ends at its final byte, a character begun
    // before is completed. The rest may follow.
    while (state.cursor.plain_column_limit == 0) {
      // After an ESC the rest of its sequence follows in the run, and is
      // followed in one go where it can be.
      if (state.cursor.escape_state != 0) {
        const size_t taken = show_control_sequence(bytes, count);
        if (taken != 0) {
          bytes += taken;
          count -= taken;
          if (count == 0) return;
          continue;
        }
      }
      show_text_byte(*bytes++);
      if (--count == 0) return;
    }
    // Where the gathered output would fill up among them, the bytes go the
    // long way, so that the writes fall where they would.
    size_t followed = 0;
    if (state.output.length + count <= OUTPUT_CAPACITY) [[likely]] {
      FollowedSequences sequences;
      followed = follow_run(bytes, count, sequences);
      const uint64_t began = output_position();
      output_fitting_bytes(reinterpret_cast<const char*>(bytes), followed);
      if (sequences.end != 0) note_sequences_sent(began + sequences.begin, began + sequences.end);
      if (followed != 0) keep_last_character(bytes, followed);
    }
    bytes += followed;
    count -= followed;
    if (count == 0) return;
    // The byte the follower stopped at (an ESC, as a rule) the long way.
    show_text_byte(*bytes++);
    if (--count == 0) return;
  }
}

bool show_escape() {
  if (text.sequence_length == SEQUENCE_LIMIT || !follow_escape()) return false;
  text.sequence[text.sequence_length++] = ESC;
  return true;
}

void start_pause() {
  if (ask_size_if_resized()) lose_cursor_row();
  if (text.pausing) return;
  text.pausing = 1;
  keep_cluster();
  forget_held_sequence();  // cut by the page: the pause's own ESC would end it
  end_text_strings();
  if (pause_begins()) output_sequence(CARRIAGE_RETURN_LINE_FEED);
  forget_rendition();  // the text may have set colours
}

void end_pause() {
  settle_cursor();
  put_back_text_rendition();  // the text's colours, where the banner set its own
  text.pausing = 0;
  lose_cursor_row();  // the text moves it from here on
  text.text_began = output_position();
  text.page_starting = text.cluster_length != 0;
  resume_text();
  update_plain_column_limit();
}

void start_at_column_zero() {
  if (state.terminal.plain || state.terminal.applied != TerminalMode::KeyWait) return;
  output_sequence(DEVICE_STATUS_REPORT);
  flush_output();
  int key = -1;  // typed ahead: thrown away at the first pause anyway
  if (read_cursor_report(key) == 0) return;
  output_sequence(CARRIAGE_RETURN_LINE_FEED);
}

void send_held_character() {
  if (unfinished_character()) send_character();
  text.character_length = 0;
}

void finish_screen() {
  settle_cursor();
  forget_held_sequence();  // unfinished at the end of the text
  end_text_strings();      // a string the text left open would swallow the rest
  if (state.terminal.plain) return;
  char modes[MODES_PUT_BACK_SIZE];
  output_bytes(modes, put_back_modes(modes));
  output_sequence(USUAL_TERMINAL);
}

size_t put_back_modes(char* out) {
  out[0] = '\0';
  const sig_atomic_t changed = state.cursor.changed_modes;
  for (int i = 0; i < FOLLOWED_MODE_COUNT; ++i)
    if ((changed & (static_cast<sig_atomic_t>(1) << i)) != 0)
      strcat(out, FOLLOWED_MODES[i].put_back);
  return strlen(out);
}

size_t compose_farewell(char (&out)[FAREWELL_SIZE], bool dropped_by_the_driver) {
  out[0] = '\0';
  if (state.cursor.string_opened && !state.terminal.plain) strcat(out, END_OF_STRING);
  if (!state.terminal.plain) {
    put_back_modes(out + strlen(out));
    strcat(out, USUAL_TERMINAL);
  }
  // At a key wait the cursor rests on the banner's row, which the shell must
  // not write over; on a plain terminal the banner is a line of its own,
  // still open.
  const bool on_the_banner = text.pausing && !state.terminal.plain;
  const bool at_line_start =
      column_known_as_shown(dropped_by_the_driver) && state.cursor.flushed_column == 0;
  if (!at_line_start || on_the_banner) strcat(out, CARRIAGE_RETURN_LINE_FEED);
  return strlen(out);
}

}  // namespace posix
