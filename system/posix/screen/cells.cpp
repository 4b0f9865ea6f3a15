// The BIOS video operations as ECMA-48 sequences. The cells are kept as the
// BIOS would hold them, so that "write character" can keep each cell's
// attribute and a pause can be drawn again; they are drawn on the terminal
// when the program is about to wait or to write text, in one go.
#include "system/bios.hpp"

#include "system/posix/screen/cells.hpp"
#include "system/posix/screen/cursor_follower.hpp"
#include "system/posix/screen/output.hpp"
#include "system/posix/screen/plain_terminal.hpp"
#include "system/posix/screen/sequences.hpp"
#include "system/posix/screen/text.hpp"
#include "system/posix/state.hpp"
#include "system/posix/terminal/cursor_report.hpp"
#include "system/posix/terminal/size.hpp"

namespace posix {

namespace {

constexpr uint8_t NORMAL_ATTRIBUTE = 0x07;
constexpr uint8_t REVERSE_ATTRIBUTE = 0x70;

int min(int a, int b) {
  return a < b ? a : b;
}

// The terminal row showing BIOS row `row`, or a negative number when the
// terminal is too low to show it.
int terminal_row(int row) {
  return row < BIOS_ROWS ? row + state.rows - BIOS_ROWS : -1;
}

template <size_t N>
void send(const char (&sequence)[N]) {
  output_bytes(sequence, N - 1);
}

void move_cursor(int row, int column) {
  if (state.cursor_row == row && state.cursor_column == column) return;
  char sequence[CURSOR_POSITION_SIZE];
  output_bytes(sequence, static_cast<size_t>(format_cursor_position(sequence, row, column)));
  state.cursor_row = row;
  state.cursor_column = column;
}

// Only attribute 70h, the banner's bar, differs from the default rendition.
void select_rendition(uint8_t attribute) {
  const Rendition wanted = attribute == REVERSE_ATTRIBUTE ? Rendition::Reverse : Rendition::Default;
  if (state.rendition == wanted) return;
  if (wanted == Rendition::Reverse) {
    send(SELECT_REVERSE_VIDEO);
  } else {
    send(SELECT_DEFAULT_RENDITION);
  }
  state.rendition = wanted;
}

bool blank(const BiosCell& cell) {
  return cell.character == ' ' && cell.attribute == NORMAL_ATTRIBUTE;
}

// A run this long of blank cells is erased rather than written.
constexpr int SHORTEST_ERASED_RUN = 8;

int blank_run(int row, int column, int end) {
  int cell = column;
  while (cell < end && blank(state.cells[row][cell])) ++cell;
  return cell - column;
}

void erase_cells(int count) {
  select_rendition(NORMAL_ATTRIBUTE);
  char sequence[CURSOR_POSITION_SIZE];
  output_bytes(sequence, static_cast<size_t>(format_erase_characters(sequence, count)));
}

// The end of the cells from `cell` on that are written in one rendition:
// up to a change of attribute or the start of a blank run to be erased.
int end_of_stretch(int row, int cell, int end) {
  const uint8_t attribute = state.cells[row][cell].attribute;
  while (++cell < end && state.cells[row][cell].attribute == attribute) {
    if (!blank(state.cells[row][cell])) continue;
    const int blanks = blank_run(row, cell, end);
    if (blanks >= SHORTEST_ERASED_RUN) break;
    cell += blanks - 1;  // no later cell of this run starts a long one
  }
  return cell < end ? cell : end;
}

// Draws `count` cells of BIOS row `row` from `column` on, as far as the
// terminal is wide.
void draw_cells(int row, int column, int count) {
  const int on_terminal = terminal_row(row);
  const int end = min(min(column + count, state.columns), BIOS_COLUMNS);
  if (on_terminal < 0) return;
  for (int cell = column; cell < end;) {
    move_cursor(on_terminal, cell);
    const int blanks = blank_run(row, cell, end);
    if (blanks >= SHORTEST_ERASED_RUN) {
      erase_cells(blanks);  // the cursor stays where it was
      cell += blanks;
      continue;
    }
    select_rendition(state.cells[row][cell].attribute);
    const int stretch_end = end_of_stretch(row, cell, end);
    for (; cell < stretch_end; ++cell)
      output_byte(static_cast<uint8_t>(glyph(state.cells[row][cell].character)));
    // Past the last column the terminal holds the wrap back: `columns` says so.
    state.cursor_column = cell;
  }
}

// The cells written since the last drawing reach the terminal, each once:
// the banner's bar, written over by the banner, costs nothing.
void draw_dirty_cells() {
  for (int row = 0; row < BIOS_ROWS; ++row) {
    const int begin = state.dirty_begin[row];
    if (begin == state.dirty_end[row]) continue;
    draw_cells(row, begin, state.dirty_end[row] - begin);
    state.dirty_begin[row] = state.dirty_end[row] = 0;
  }
}

// The first video operation after text starts a pause. The banner must not
// cover text the user has not seen, so unless the cursor stands at the start
// of a row the text flowed down to (the DOS console would have wrapped
// already) a fresh one is taken first.
void begin_operation() {
  if (ask_size_if_resized()) state.cursor_row = UNKNOWN;
  if (state.pausing) return;
  state.pausing = 1;
  end_text_sequences();
  if (state.cursor_column != 0 || state.text_moved_row) send(CARRIAGE_RETURN_LINE_FEED);
  state.cursor_column = 0;
  state.text_moved_row = false;
  state.cursor_row = UNKNOWN;
  state.rendition = Rendition::Unknown;  // the text may have set colours
}

// The cells a write covers: they stop at the end of the BIOS row.
int cells_in_row(int column, uint16_t count) {
  return min(count, BIOS_COLUMNS - column);
}

void mark_dirty(int row, int begin, int end) {
  if (state.dirty_begin[row] == state.dirty_end[row]) {
    state.dirty_begin[row] = begin;
    state.dirty_end[row] = end;
  } else {
    state.dirty_begin[row] = min(state.dirty_begin[row], begin);
    if (end > state.dirty_end[row]) state.dirty_end[row] = end;
  }
}

void note_written(int row, int begin, int end) {
  if (end > state.written_end[row]) state.written_end[row] = end;
  mark_dirty(row, begin, end);
}

void redraw_written_rows() {
  for (int row = 0; row < BIOS_ROWS; ++row) mark_dirty(row, 0, state.written_end[row]);
  settle_cursor();
}

// The rows above the cursor that hold the banner's row once the terminal was
// narrowed under the cursor resting at `rested`. A terminal that re-wraps
// its lines keeps the cursor on its cell, at `rested` modulo the width, that
// many rows below the row's first piece; one that cuts the row keeps it on
// the row, at the last column. Only the terminal can say which it did.
int rewrapped_rows_above(int rested, int& key) {
  if (rested == UNKNOWN || rested < state.columns) return 0;
  const int now_at = ask_cursor_column(key);
  const bool rewrapped = now_at == rested % state.columns && now_at != state.columns - 1;
  return rewrapped ? rested / state.columns : 0;
}

}  // namespace

void settle_cursor() {
  if (!state.pausing) return;
  if (state.plain_terminal) {
    settle_plain_terminal();
    return;
  }
  draw_dirty_cells();
  const int row = terminal_row(state.bios_row);
  move_cursor(row < 0 ? 0 : row, min(state.bios_column, state.columns - 1));
  select_rendition(NORMAL_ATTRIBUTE);
}

void reset_bios_screen() {
  for (auto& row : state.cells) {
    for (BiosCell& cell : row) cell = BiosCell{' ', NORMAL_ATTRIBUTE};
  }
  for (int row = 0; row < BIOS_ROWS; ++row) {
    state.written_end[row] = state.dirty_begin[row] = state.dirty_end[row] = 0;
  }
}

void end_pause() {
  settle_cursor();
  state.pausing = 0;
  state.cursor_row = UNKNOWN;  // the text moves it from here on
  resume_text();
  update_plain_column_limit();
}

int redraw_after_resize(int rested) {
  int key = -1;
  if (state.plain_terminal) return key;  // the banner is a line of text, at no place
  // The cursor rests at the end of the banner, and terminals keep it on the
  // banner's row through a resize, or on its last piece where they re-wrap
  // the row: from the row's first piece to the end of the screen is all of
  // the old banner, erased before it is drawn at the new bottom.
  const int above = rewrapped_rows_above(rested, key);
  send("\r");
  if (above > 0) {
    char sequence[CURSOR_UP_SIZE];
    output_bytes(sequence, static_cast<size_t>(format_cursor_up(sequence, above)));
  }
  send(ERASE_BELOW);
  state.cursor_row = UNKNOWN;
  state.cursor_column = UNKNOWN;
  state.rendition = Rendition::Unknown;
  redraw_written_rows();
  return key;
}

void redraw_after_stop() {
  if (state.plain_terminal) {
    redraw_written_rows();  // below what the shell wrote, as a line again
    return;
  }
  // The shell wrote below the banner meanwhile: a fresh row, then the banner.
  send(CARRIAGE_RETURN_LINE_FEED);
  state.cursor_row = UNKNOWN;
  state.cursor_column = UNKNOWN;
  state.rendition = Rendition::Unknown;
  redraw_written_rows();
}

}  // namespace posix

namespace bios {

using posix::state;

VideoMode get_video_mode() {
  // Mode 3, colour text; the columns are the terminal's, read at start.
  return VideoMode{3, state.screen_width, 0};
}

uint8_t screen_rows() {
  // The terminal's, read at start with the width.
  return static_cast<uint8_t>(state.rows > 255 ? 255 : state.rows);
}

void set_cursor(uint8_t /*page*/, uint8_t row, uint8_t column) {
  posix::begin_operation();
  state.bios_row = row;
  state.bios_column = column;
}

void write_char_attr(uint8_t /*page*/, uint8_t character, uint8_t attribute, uint16_t count) {
  posix::begin_operation();
  if (state.bios_row >= posix::BIOS_ROWS) return;
  const int cells = posix::cells_in_row(state.bios_column, count);
  for (int i = 0; i < cells; ++i) {
    state.cells[state.bios_row][state.bios_column + i] = posix::BiosCell{character, attribute};
  }
  posix::note_written(state.bios_row, state.bios_column, state.bios_column + cells);
}

void write_char(uint8_t /*page*/, uint8_t character, uint16_t count) {
  posix::begin_operation();
  if (state.bios_row >= posix::BIOS_ROWS) return;
  const int cells = posix::cells_in_row(state.bios_column, count);
  for (int i = 0; i < cells; ++i)
    state.cells[state.bios_row][state.bios_column + i].character = character;
  posix::note_written(state.bios_row, state.bios_column, state.bios_column + cells);
}

}  // namespace bios
