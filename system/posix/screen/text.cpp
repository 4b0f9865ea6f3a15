#include "system/posix/screen/text.hpp"

#include <langinfo.h>
#include <locale.h>
#include <string.h>
#include <wchar.h>

#include "system/posix/screen/cells.hpp"
#include "system/posix/screen/text_rendition.hpp"
#include "system/posix/terminal/cursor_report.hpp"
#include "system/posix/terminal/size.hpp"
#include "system/text_filter/text_filter.hpp"

namespace posix {

namespace {

using text_filter::Allowed;
using text_filter::Piece;
using text_filter::PieceKind;

TextPart& text = state.text;
text_filter::TextFilter& filter = state.text.filter;

constexpr uint8_t ESC = 0x1B;
constexpr uint8_t CR = 0x0D;
constexpr uint8_t LF = 0x0A;

void output_text(const uint8_t* bytes, size_t length) {
  output_bytes(reinterpret_cast<const char*>(bytes), length);
}

// The terminal's output turns each LF into CR LF: a CR still gathered just
// before an LF would reach the terminal twice, so it goes once, as the LF's.
// A line of a text with CR LF ends, or with bare LFs handed over as CR LF,
// then costs the terminal one byte less.
void take_back_return(uint8_t byte) {
  if (byte == LF && state.terminal.line_feed_returns) take_back_last(static_cast<char>(CR));
}

// What went out from `began` to `ended` was the text's sequences: the span
// of those sent one after another grows.
void note_sequences_sent(uint64_t began, uint64_t ended) {
  if (text.sequences_ended != began) text.sequences_began = began;
  text.sequences_ended = ended;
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
  --begin;
  uint32_t code_point = 0;
  const int length = text_filter::decode_utf8(bytes + begin, end - begin, code_point);
  return static_cast<size_t>(length) == end - begin ? static_cast<long>(code_point) : -1;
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
  if (!filter.utf8) return;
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
  const uint8_t last_character = filter.character.length;
  if (last_character != 0 && !text_filter::character_unfinished(filter))
    length = length > last_character ? length - last_character : 0;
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

// The cluster goes before the mark that starts the page: its characters,
// whole, followed as they go.
void send_cluster() {
  for (size_t at = 0; at < text.cluster_length;) {
    uint32_t code_point = 0;
    const int length =
        text_filter::decode_utf8(text.cluster + at, text.cluster_length - at, code_point);
    follow_character(code_point);
    at += static_cast<size_t>(length);
  }
  output_text(text.cluster, text.cluster_length);
}

void note_hyperlink(const Piece& piece) {
  if (piece.verdict.allowed == Allowed::HyperlinkClose) {
    text.link_length = 0;
    text.link_open = 0;
    return;
  }
  memcpy(text.link, piece.bytes, piece.length);
  text.link_length = piece.length;
  text.link_open = 1;
}

void send_sequence(const Piece& piece) {
  const uint64_t began = output_position();
  output_text(piece.bytes, piece.length);
  note_sequences_sent(began, output_position());
  follow_sequence(piece.verdict);
  switch (piece.verdict.allowed) {
    case Allowed::Rendition: note_rendition(piece.bytes + 2, piece.length - 3); break;
    case Allowed::HyperlinkOpen:
    case Allowed::HyperlinkClose: note_hyperlink(piece); break;
    default: break;
  }
}

// A piece of what the filter lets through goes out, followed. The first
// character after a pause ends the page's start; a mark there comes after
// the character it joins, sent again.
void send_piece(const Piece& piece) {
  switch (piece.kind) {
    case PieceKind::Character:
      if (text.page_starting && piece.length > 1 && joins_the_one_before(piece.code_point))
        send_cluster();
      output_text(piece.bytes, piece.length);
      follow_character(piece.code_point);
      text.page_starting = false;
      break;
    case PieceKind::Control:
      take_back_return(piece.bytes[0]);
      output_byte(piece.bytes[0]);
      follow_control(piece.bytes[0]);
      text.page_starting = false;
      break;
    case PieceKind::Sequence: send_sequence(piece); break;
  }
}

// The character cut by the pause, but for its byte the pager takes again,
// goes first on the new page.
void resume_text() {
  text_filter::Utf8Character& character = filter.character;
  if (character.length == 0) return;
  uint8_t before[sizeof character.bytes];
  const int count = character.length - 1;  // the last comes again
  memcpy(before, character.bytes, sizeof before);
  character.length = 0;
  character.needed = 0;
  for (int i = 0; i < count; ++i) show_text_byte(before[i]);
}

// A run followed in one go ending in a multi-byte character leaves it as
// the long way does: the character the last text byte is part of, for a
// pause to send whole again.
void keep_last_character(const uint8_t* bytes, size_t count) {
  if (!filter.utf8 || bytes[count - 1] < 0x80) return;
  size_t start = count - 1;
  while (start > 0 && (bytes[start] & 0xC0) == 0x80) --start;
  filter.character.length = static_cast<uint8_t>(count - start);
  memcpy(filter.character.bytes, bytes + start, filter.character.length);
  update_plain_column_limit();
}

// Characters and whole SGRs from `bytes` on, as the long way would take
// them one by one, sent in one go. Gives how many bytes went.
size_t show_plain_run(const uint8_t* bytes, size_t count) {
  if (!runs_followed()) return 0;
  const uint64_t began = output_position();
  size_t sgr_begin = 0;
  size_t sgr_end = 0;
  size_t at = 0;
  for (;;) {
    at += follow_run(bytes + at, count - at);
    if (at == count || bytes[at] != ESC) break;
    const size_t length =
        text_filter::whole_rendition_length(bytes + at, count - at, text_filter::SEQUENCE_LIMIT);
    if (length == 0) break;
    note_rendition(bytes + at + 2, length - 3);
    if (sgr_end != at) sgr_begin = at;
    at += length;
    sgr_end = at;
  }
  if (at == 0) return 0;
  output_fitting_bytes(reinterpret_cast<const char*>(bytes), at);
  if (sgr_end != 0) note_sequences_sent(began + sgr_begin, began + sgr_end);
  keep_last_character(bytes, at);
  return at;
}

void close_link() {
  if (text.link_open == 0 || state.terminal.plain) return;
  output_sequence(CLOSE_HYPERLINK);
  text.link_open = 0;
}

void reopen_link() {
  if (text.link_length == 0 || state.terminal.plain) return;
  output_text(text.link, text.link_length);
  text.link_open = 1;
}

}  // namespace

void follow_locale() {
  setlocale(LC_CTYPE, "");
  filter.utf8 = strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

void show_other_text_byte(uint8_t byte) {
  if (text.pausing) end_pause();
  catch_up_with_continues();
  Piece pieces[text_filter::MOST_PIECES];
  const int count = text_filter::filter_byte(filter, byte, pieces);
  for (int i = 0; i < count; ++i) send_piece(pieces[i]);
  update_plain_column_limit();
}

void show_text_run(const uint8_t* bytes, size_t count) {
  for (;;) {
    // Until the text is plain, its bytes go the long way: the first after a
    // pause ends it, a sequence ends at its final byte, a character begun
    // before is completed.
    while (state.cursor.plain_column_limit == 0) {
      // The parameters of a control sequence held, in one go: one the last
      // run left unfinished, as a rule.
      if (!text.pausing) {
        const size_t taken = text_filter::collect_parameters(filter, bytes, count);
        bytes += taken;
        count -= taken;
        if (count == 0) return;
      }
      show_text_byte(*bytes++);
      if (--count == 0) return;
    }
    // Where the gathered output would fill up among them, the bytes go the
    // long way, so that the writes fall where they would.
    size_t followed = 0;
    if (state.output.length + count <= OUTPUT_CAPACITY) [[likely]]
      followed = show_plain_run(bytes, count);
    bytes += followed;
    count -= followed;
    if (count == 0) return;
    // The byte the run stopped at (an ESC, as a rule) the long way.
    show_text_byte(*bytes++);
    if (--count == 0) return;
  }
}

void start_pause() {
  if (ask_size_if_resized()) lose_cursor_row();
  if (text.pausing) return;
  text.pausing = 1;
  keep_cluster();
  text_filter::cut_held_sequence(filter);  // never sent, nor shown after the pause
  close_link();
  if (pause_begins()) output_sequence(CARRIAGE_RETURN_LINE_FEED);
  forget_rendition();  // the text may have set colours
  update_plain_column_limit();
}

void end_pause() {
  settle_cursor();
  put_back_text_rendition();  // the text's colours, where the banner set its own
  reopen_link();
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
  if (!text_filter::character_unfinished(filter)) return;
  // Cut short by the end as by any byte that is no part of it: DEL, which
  // is itself not sent.
  Piece pieces[text_filter::MOST_PIECES];
  const int count = text_filter::filter_byte(filter, 0x7F, pieces);
  for (int i = 0; i < count; ++i) send_piece(pieces[i]);
  update_plain_column_limit();
}

void finish_screen() {
  settle_cursor();
  text_filter::drop_held_sequence(filter);  // unfinished at the end of the text
  if (state.terminal.plain) return;
  close_link();
  output_sequence(USUAL_TERMINAL);
}

size_t compose_farewell(char (&out)[FAREWELL_SIZE], bool dropped_by_the_driver) {
  out[0] = '\0';
  if (!state.terminal.plain) {
    if (text.link_open) strcat(out, CLOSE_HYPERLINK);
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
