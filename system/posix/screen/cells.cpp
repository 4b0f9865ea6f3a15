// The BIOS screen's cells, drawn as ECMA-48 sequences.
#include "system/posix/screen/cells.hpp"

#include <string.h>

#include "system/posix/screen/cursor_follower.hpp"
#include "system/posix/screen/output.hpp"
#include "system/posix/screen/plain_terminal.hpp"
#include "system/posix/screen/sequences.hpp"
#include "system/posix/state.hpp"
#include "system/posix/terminal/size.hpp"

namespace posix {

namespace {

CellsPart& screen = state.screen;

constexpr uint8_t NORMAL_ATTRIBUTE = 0x07;
constexpr uint8_t REVERSE_ATTRIBUTE = 0x70;

int min(int a, int b) {
  return a < b ? a : b;
}

// `count` cells of one kind from `cells` on take `value`, or the bytes
// from `from`: sixteen a store, two a turn, the last ending on the last
// cell, so that a bar or the banner's text costs a few stores.
constexpr int CELLS_A_STORE = 16;

void fill_cells(uint8_t* cells, uint8_t value, int count) {
  if (count < CELLS_A_STORE) {
    for (int i = 0; i < count; ++i) cells[i] = value;
    return;
  }
  uint8_t pattern[CELLS_A_STORE];
  memset(pattern, value, sizeof pattern);
  int i = 0;
  for (; i + 2 * CELLS_A_STORE < count; i += 2 * CELLS_A_STORE) {
    memcpy(cells + i, pattern, sizeof pattern);
    memcpy(cells + i + CELLS_A_STORE, pattern, sizeof pattern);
  }
  if (i + CELLS_A_STORE < count) memcpy(cells + i, pattern, sizeof pattern);
  memcpy(cells + count - CELLS_A_STORE, pattern, sizeof pattern);
}

void copy_cells(uint8_t* cells, const char* from, int count) {
  if (count < CELLS_A_STORE) {
    for (int i = 0; i < count; ++i) cells[i] = static_cast<uint8_t>(from[i]);
    return;
  }
  int i = 0;
  for (; i + 2 * CELLS_A_STORE < count; i += 2 * CELLS_A_STORE) {
    memcpy(cells + i, from + i, CELLS_A_STORE);
    memcpy(cells + i + CELLS_A_STORE, from + i + CELLS_A_STORE, CELLS_A_STORE);
  }
  if (i + CELLS_A_STORE < count) memcpy(cells + i, from + i, CELLS_A_STORE);
  memcpy(cells + count - CELLS_A_STORE, from + count - CELLS_A_STORE, CELLS_A_STORE);
}

// The terminal row showing BIOS row `row`, or a negative number when the
// terminal is too low to show it.
int terminal_row(int row) {
  return row < BIOS_ROWS ? row + state.size.rows - BIOS_ROWS : -1;
}

void move_cursor(int row, int column) {
  if (state.cursor.row == row && state.cursor.column == column) return;
  output_control_sequence(ControlFunction::CursorPosition, row + 1, column + 1);
  cursor_placed(row, column);
}

// Only attribute 70h, the banner's bar, differs from the default rendition.
void select_rendition(uint8_t attribute) {
  const Rendition wanted = attribute == REVERSE_ATTRIBUTE ? Rendition::Reverse : Rendition::Default;
  if (screen.rendition == wanted) return;
  if (wanted == Rendition::Reverse) {
    output_sequence(SELECT_REVERSE_VIDEO);
  } else {
    output_sequence(SELECT_DEFAULT_RENDITION);
  }
  screen.rendition = wanted;
}

bool blank(int row, int column) {
  return screen.characters[row][column] == ' ' &&
         screen.attributes[row][column] == NORMAL_ATTRIBUTE;
}

// A run this long of blank cells is erased rather than written.
constexpr int SHORTEST_ERASED_RUN = 8;

int blank_run(int row, int column, int end) {
  int cell = column;
  while (cell < end && blank(row, cell)) ++cell;
  return cell - column;
}

void erase_cells(int count) {
  select_rendition(NORMAL_ATTRIBUTE);
  output_control_sequence(ControlFunction::EraseCharacters, count);
}

// The end of the cells from `cell` on that are written in one rendition:
// up to a change of attribute or the start of a blank run to be erased.
int end_of_stretch(int row, int cell, int end) {
  const uint8_t attribute = screen.attributes[row][cell];
  while (++cell < end && screen.attributes[row][cell] == attribute) {
    if (!blank(row, cell)) continue;
    const int blanks = blank_run(row, cell, end);
    if (blanks >= SHORTEST_ERASED_RUN) break;
    cell += blanks - 1;  // no later cell of this run starts a long one
  }
  return cell < end ? cell : end;
}

// Draws `count` cells of BIOS row `row` from `column` on, as far as the
// page is drawn.
void draw_cells(int row, int column, int count) {
  const int on_terminal = terminal_row(row);
  const int end = min(min(column + count, drawn_columns()), BIOS_COLUMNS);
  if (on_terminal < 0) return;
  for (int cell = column; cell < end;) {
    move_cursor(on_terminal, cell);
    const int blanks = blank_run(row, cell, end);
    if (blanks >= SHORTEST_ERASED_RUN) {
      erase_cells(blanks);  // the cursor stays where it was
      cell += blanks;
      continue;
    }
    select_rendition(screen.attributes[row][cell]);
    const int stretch_end = end_of_stretch(row, cell, end);
    for (; cell < stretch_end; ++cell)
      output_byte(static_cast<uint8_t>(glyph(screen.characters[row][cell])));
    // Past the last column the terminal holds the wrap back: `columns` says so.
    cursor_at_column(cell);
  }
}

// The cells written since the last drawing reach the terminal, each once:
// the banner's bar, written over by the banner, costs nothing.
void draw_dirty_cells() {
  for (; screen.dirty_rows != 0; screen.dirty_rows &= screen.dirty_rows - 1) {
    const int row = __builtin_ctz(screen.dirty_rows);
    draw_cells(row, screen.dirty_begin[row], screen.dirty_end[row] - screen.dirty_begin[row]);
  }
}

// The cells a write covers: they stop at the end of the BIOS row.
int cells_in_row(int column, uint16_t count) {
  return min(count, BIOS_COLUMNS - column);
}

// The one row with changed cells, or UNKNOWN when there are none or several.
int only_changed_row() {
  const uint32_t rows = screen.dirty_rows;
  if (rows == 0 || (rows & (rows - 1)) != 0) return UNKNOWN;
  return __builtin_ctz(rows);
}

// The cells of `row` from `begin` on are the ones kept in `drawing`.
size_t kept_cells(const Drawing& drawing) {
  return static_cast<size_t>(drawing.end - drawing.begin);
}

// The start of a drawing of `row`'s changed cells, with all it depends on.
void note_start(Drawing& drawing, int row) {
  drawing.row = row;
  drawing.begin = screen.dirty_begin[row];
  drawing.end = screen.dirty_end[row];
  memcpy(drawing.characters, &screen.characters[row][drawing.begin], kept_cells(drawing));
  memcpy(drawing.attributes, &screen.attributes[row][drawing.begin], kept_cells(drawing));
  drawing.bios_row = screen.row;
  drawing.bios_column = screen.column;
  drawing.rows = state.size.rows;
  drawing.columns = drawn_columns();
  drawing.cursor_row = state.cursor.row;
  drawing.cursor_column = state.cursor.column;
  drawing.rendition = screen.rendition;
}

bool same_start(const Drawing& drawing, int row) {
  return drawing.row == row && drawing.begin == screen.dirty_begin[row] &&
         drawing.end == screen.dirty_end[row] && drawing.bios_row == screen.row &&
         drawing.bios_column == screen.column && drawing.rows == state.size.rows &&
         drawing.columns == drawn_columns() && drawing.cursor_row == state.cursor.row &&
         drawing.cursor_column == state.cursor.column && drawing.rendition == screen.rendition &&
         memcmp(drawing.characters, &screen.characters[row][drawing.begin], kept_cells(drawing)) ==
             0 &&
         memcmp(drawing.attributes, &screen.attributes[row][drawing.begin], kept_cells(drawing)) ==
             0;
}

void send_again(const Drawing& drawing) {
  output_bytes(drawing.bytes, drawing.length);
  cursor_placed(drawing.cursor_row_after, drawing.cursor_column_after);
  screen.rendition = drawing.rendition_after;
  screen.dirty_rows &= ~(uint32_t{1} << drawing.row);
}

void draw_and_settle() {
  draw_dirty_cells();
  const int row = terminal_row(screen.row);
  move_cursor(row < 0 ? 0 : row, min(screen.column, drawn_columns() - 1));
  select_rendition(NORMAL_ATTRIBUTE);
}

}  // namespace

void reset_bios_screen() {
  memset(screen.characters, ' ', sizeof screen.characters);
  memset(screen.attributes, NORMAL_ATTRIBUTE, sizeof screen.attributes);
  for (int row = 0; row < BIOS_ROWS; ++row) {
    screen.written_end[row] = screen.dirty_begin[row] = screen.dirty_end[row] = 0;
  }
  screen.dirty_rows = 0;
}

void write_cells(uint8_t character, uint8_t attribute, uint16_t count) {
  if (screen.row >= BIOS_ROWS) return;
  const int cells = cells_in_row(screen.column, count);
  fill_cells(&screen.characters[screen.row][screen.column], character, cells);
  fill_cells(&screen.attributes[screen.row][screen.column], attribute, cells);
  note_written(screen.row, screen.column, screen.column + cells);
}

void write_characters(uint8_t character, uint16_t count) {
  if (screen.row >= BIOS_ROWS) return;
  const int cells = cells_in_row(screen.column, count);
  fill_cells(&screen.characters[screen.row][screen.column], character, cells);
  note_written(screen.row, screen.column, screen.column + cells);
}

void write_character_run(int row, int column, const char* characters, int count) {
  // Past the last column the cursor, a byte, comes round to column 0.
  if (row < BIOS_ROWS && count > 0) {
    const int first_part = min(count, BIOS_COLUMNS - column);
    copy_cells(&screen.characters[row][column], characters, first_part);
    note_written(row, column, column + first_part);
    if (count > first_part) {
      copy_cells(screen.characters[row], characters + first_part, count - first_part);
      note_written(row, 0, count - first_part);
    }
  }
  place_bios_cursor(row, (column + count) % BIOS_COLUMNS);
}

void settle_cursor() {
  if (!state.text.pausing) return;
  catch_up_with_continues();  // a stop during the pause's operations
  if (state.terminal.plain) {
    for (; screen.dirty_rows != 0; screen.dirty_rows &= screen.dirty_rows - 1)
      draw_plain_row(__builtin_ctz(screen.dirty_rows));
    return;
  }
  const int changed = only_changed_row();
  if (changed == UNKNOWN) return draw_and_settle();
  // Sent again only where drawing it afresh would not fill the output
  // either, so that the writes fall where they would.
  for (const Drawing& drawing : screen.drawings) {
    if (same_start(drawing, changed) && state.output.length + drawing.length <= OUTPUT_CAPACITY)
      return send_again(drawing);
  }
  Drawing& drawing = screen.drawings[screen.next_drawing];
  note_start(drawing, changed);
  const size_t length_before = state.output.length;
  const unsigned long flushes_before = state.output.flushes;
  draw_and_settle();
  const size_t length = state.output.length - length_before;
  if (state.output.flushes != flushes_before || length > DRAWING_CAPACITY) {
    drawing.row = UNKNOWN;  // not all of it is at hand
    return;
  }
  memcpy(drawing.bytes, state.output.bytes + length_before, length);
  drawing.length = length;
  drawing.cursor_row_after = state.cursor.row;
  drawing.cursor_column_after = state.cursor.column;
  drawing.rendition_after = screen.rendition;
  screen.next_drawing = (screen.next_drawing + 1) % 2;
}

void redraw_written_rows() {
  for (int row = 0; row < BIOS_ROWS; ++row) note_written(row, 0, screen.written_end[row]);
  settle_cursor();
}

void forget_rendition() {
  screen.rendition = Rendition::Unknown;
}

}  // namespace posix
