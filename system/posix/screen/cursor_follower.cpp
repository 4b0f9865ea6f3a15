#include "system/posix/screen/cursor_follower.hpp"

#include <string.h>
#include <wchar.h>

#include <bit>

#include "system/text_filter/utf8.hpp"

namespace posix {

namespace {

CursorPart& cursor = state.cursor;

// wcwidth's answers for the characters of the first 64K, kept as they come:
// the locale is chosen once, at start. 0: not asked yet; else the width + 2.
int8_t known_widths[0x10000];

int width_of(uint32_t code_point) {
  if (code_point >= 0x10000) return wcwidth(static_cast<wchar_t>(code_point));
  int8_t& known = known_widths[code_point];
  if (known == 0) known = static_cast<int8_t>(wcwidth(static_cast<wchar_t>(code_point)) + 2);
  return known - 2;
}

// The column after a character `width` wide shown at `column`: one that
// does not fit goes to the next row, the one after a wrap held back too.
int column_after(int column, int width, int columns) {
  return column + width > columns ? width : column + width;
}

bool wrap_held() {
  return cursor.column == state.size.columns;
}

// A tab at a wrap held back: some terminals give the wrap up and move to
// the last column, others keep it.
void tab() {
  if (wrap_held()) cursor.column = UNKNOWN;
  if (cursor.column == UNKNOWN) return;
  const int stop = (cursor.column / 8 + 1) * 8;
  cursor.column = stop < state.size.columns ? stop : state.size.columns - 1;
}

// The column a move along the row leaves, from `column` (not a wrap held).
int moved(text_filter::Allowed move, int count, int column) {
  const int columns = state.size.columns;
  const int steps = count == 0 ? 1 : count;
  switch (move) {
    case text_filter::Allowed::ColumnAbsolute: return (steps < columns ? steps : columns) - 1;
    case text_filter::Allowed::Forward:
      return column + steps < columns - 1 ? column + steps : columns - 1;
    default: return column - steps > 0 ? column - steps : 0;
  }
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

// How many of the `left` bytes from `bytes` on are printable ASCII that
// stops short of the last column, the cursor in `column`, below `columns`.
[[gnu::always_inline]] inline size_t ascii_short_of_last_column(const uint8_t* bytes, size_t left,
                                                                int column, int columns) {
  const size_t room = static_cast<size_t>(columns - column);
  return printable_ascii(bytes, left < room ? left : room);
}

// follow_run's way on from a byte at `at` that is no printable ASCII short
// of the last column, the cursor in `column`: characters of several bytes,
// the last column, and the ASCII between. Out of line, so that plain ASCII,
// the commonest, keeps its registers. Gives where it stopped.
[[gnu::noinline]] size_t follow_characters(const uint8_t* bytes, size_t count, size_t at,
                                           int column) {
  const int columns = state.size.columns;
  const bool utf8 = state.text.filter.utf8;
  for (;;) {
    const uint8_t byte = bytes[at];
    if (static_cast<uint8_t>(byte - 0x20) < 0x7F - 0x20 || (!utf8 && byte >= 0xA0)) {
      column = column_after(column, 1, columns);
      ++at;
    } else if (!utf8 || byte < 0x80) {
      break;  // a control, DEL, a C1 control
    } else {
      uint32_t code_point = 0;
      const int length = text_filter::decode_utf8(bytes + at, count - at, code_point);
      if (length == 0 || code_point < 0xA0) break;
      const int width = width_of(code_point);
      if (width < 0 || width > columns || (width == 0 && column == columns)) break;
      if (width > 0) column = column_after(column, width, columns);
      at += static_cast<size_t>(length);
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
  cursor.column = column;
  return at;
}

}  // namespace

void follow_character(uint32_t code_point) {
  if (cursor.column == UNKNOWN) return;
  const int width = code_point < 0x80 || !state.text.filter.utf8 ? 1 : width_of(code_point);
  if (width < 0 || width > state.size.columns) {
    cursor.column = UNKNOWN;  // each terminal shows it its own way
  } else if (width > 0) {
    cursor.column = column_after(cursor.column, width, state.size.columns);
  } else if (wrap_held()) {
    cursor.column = UNKNOWN;  // a combining mark at a held wrap: some terminals wrap
  }
}

void follow_control(uint8_t control) {
  switch (control) {
    case '\r': cursor.column = 0; break;
    case '\n':
      // A line feed keeps the column; whether it gives up a wrap held back
      // differs between terminals, and on one between the bottom row and
      // the others.
      if (wrap_held()) cursor.column = UNKNOWN;
      if (state.terminal.line_feed_returns) cursor.column = 0;
      break;
    case '\b':
      if (wrap_held()) {
        cursor.column = UNKNOWN;  // terminals differ on a held-back wrap
      } else if (cursor.column > 0) {
        cursor.column = cursor.column - 1;
      }
      break;
    case '\t': tab(); break;
    default: break;  // BEL
  }
}

void follow_sequence(text_filter::Verdict verdict) {
  using text_filter::Allowed;
  switch (verdict.allowed) {
    case Allowed::EraseInLine:
    case Allowed::EraseCharacters:
      // Terminals differ on whether an erasure gives up a wrap held back.
      if (wrap_held()) cursor.column = UNKNOWN;
      break;
    case Allowed::ColumnAbsolute: cursor.column = moved(verdict.allowed, verdict.count, 0); break;
    case Allowed::Forward:
    case Allowed::Backward:
      // From a wrap held back, terminals count a move left from the last
      // column or from past it.
      if (wrap_held() && verdict.allowed == Allowed::Backward) cursor.column = UNKNOWN;
      if (cursor.column == UNKNOWN) break;
      cursor.column = moved(verdict.allowed, verdict.count,
                            wrap_held() ? state.size.columns - 1 : cursor.column);
      break;
    default: break;  // the rendition, a hyperlink: the cursor stays
  }
}

bool runs_followed() {
  return cursor.plain_column_limit != 0 && cursor.column >= 0 && state.size.columns >= 2 &&
         state.notes.continues == cursor.continues_seen;
}

size_t follow_run(const uint8_t* bytes, size_t count) {
  const int columns = state.size.columns;
  size_t at = 0;
  const int column = cursor.column;
  if (column < columns) {
    // The commonest: printable ASCII short of the last column.
    const size_t plain = ascii_short_of_last_column(bytes, count, column, columns);
    cursor.column = column + static_cast<int>(plain);
    at = plain;
  }
  if (at != count && bytes[at] >= 0x20 && bytes[at] != 0x7F)
    at = follow_characters(bytes, count, at, cursor.column);
  return at;
}

void update_plain_column_limit() {
  // Until the page's first character has come (after a vertical tab, say,
  // which moves nothing), text goes the long way, which notes that it has:
  // a mark after that character joins it, not the one before the pause.
  const TextPart& text = state.text;
  const bool plain = !text.pausing && !text_filter::sequence_held(text.filter) &&
                     text.filter.character.length == 0 && !text.page_starting;
  cursor.plain_column_limit = plain ? state.size.columns : 0;
}

bool pause_begins() {
  catch_up_with_continues();
  const bool fresh_row = cursor.column != 0;
  cursor.column = 0;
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
