/*
 * Joins a pseudo-terminal to a libvterm emulator, so that a test can run a program, type to it and
 * read its screen as text. Output read from the master goes through take(), which feeds the
 * emulator, appends to the log and counts banners; the row, rendition and cursor queries then ask
 * the emulator. Nothing is read in the background: the screen moves on only when a call such as
 * pump(), read_output() or type() drains the master. After a fork, the child calls
 * become_controlling_terminal() and the parent close_program_side().
 */
#include "tests/posix/vterm_terminal.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdint.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vterm.h>

#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

namespace {

constexpr char BANNER_MARK[] = "[ BRAMTOK - press";

// Encodes one code point in one to four bytes: U+00E9 takes the second branch and gives 0xC3 0xA9.
void append_utf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// What the terminal answers programs goes back as typed input.
void type_answer(const char* bytes, size_t length, void* master) {
  // A write may take only part of the answer, so the rest is retried; on an error, a full queue
  // included, what is left is dropped.
  while (length > 0) {
    const ssize_t written = write(*static_cast<const int*>(master), bytes, length);
    if (written <= 0) return;
    bytes += written;
    length -= static_cast<size_t>(written);
  }
}

winsize window(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  return size;
}

VTermScreenCell cell_at(VTerm* vterm, int row, int column) {
  VTermScreenCell cell{};
  vterm_screen_get_cell(vterm_obtain_screen(vterm), VTermPos{row, column}, &cell);
  return cell;
}

// The word starts with a space so that rendition_at() can join words blindly: palette colour 1
// gives " fg1", pure red " fg#ff0000", a default colour nothing.
std::string colour_word(const char* which, const VTermColor& colour) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return "";
  // Appended to one string: GCC 12's release build takes " " + std::string
  // for an overlapping copy (-Wrestrict).
  std::string word = " ";
  word += which;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return word + std::to_string(colour.indexed.idx);
  char rgb[16];
  std::snprintf(rgb, sizeof rgb, "#%02x%02x%02x", colour.rgb.red, colour.rgb.green,
                colour.rgb.blue);
  return word + rgb;
}

}  // namespace

VtermTerminal::VtermTerminal(int rows, int columns) : rows_(rows), columns_(columns) {
  winsize size = window(rows, columns);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "openpty: " << strerror(errno);
    // With no terminal, opened() is false and vterm_ stays null, which the destructor allows for.
    master_ = slave_ = -1;
    return;
  }
  // read_output() reads until a read fails, so on a blocking master it would hang once the output
  // ran out.
  fcntl(master_, F_SETFL, O_NONBLOCK);
  vterm_ = vterm_new(rows, columns);
  vterm_set_utf8(vterm_, 1);
  vterm_screen_reset(vterm_obtain_screen(vterm_), 1);
  // Static because libvterm goes on using the table after the constructor returns; one table
  // serves every terminal, and `this` tells the callback which one it is for.
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks only_properties{};
    only_properties.settermprop = [](VTermProp property, VTermValue* value, void* terminal) {
      if (property == VTERM_PROP_CURSORVISIBLE)
        static_cast<VtermTerminal*>(terminal)->cursor_visible_ = value->boolean != 0;
      return 1;
    };
    return only_properties;
  }();
  vterm_screen_set_callbacks(vterm_obtain_screen(vterm_), &callbacks, this);
  // Passes the descriptor's address, not its value, so type_answer() sees the -1 that hang_up()
  // leaves.
  vterm_output_set_callback(vterm_, type_answer, &master_);
}

VtermTerminal::~VtermTerminal() {
  for (int fd : {master_, slave_})
    if (fd >= 0) close(fd);
  if (vterm_ != nullptr) vterm_free(vterm_);
}

void VtermTerminal::close_program_side() {
  if (slave_ >= 0) close(slave_);
  slave_ = -1;
}

void VtermTerminal::become_controlling_terminal() const {
  // Only a session leader can take a controlling terminal, so setsid() comes before the ioctl.
  setsid();
  ioctl(slave_, TIOCSCTTY, 0);
  for (int fd = 0; fd < 3; ++fd) dup2(slave_, fd);
  // Comes after the dup2 calls, since it closes slave_ itself; the child's copy of the master goes
  // too, which would otherwise keep the terminal from hanging up.
  for (int fd = 3; fd < 1024; ++fd) close(fd);
}

void VtermTerminal::report_no_size() {
  winsize none{};
  ioctl(master_, TIOCSWINSZ, &none);
}

void VtermTerminal::stop_answering() {
  vterm_output_set_callback(vterm_, nullptr, nullptr);
}

void VtermTerminal::type(const std::string& keys) {
  size_t done = 0;
  while (done < keys.size()) {
    const ssize_t written = write(master_, keys.data() + done, keys.size() - done);
    if (written > 0) {
      done += static_cast<size_t>(written);
    } else if (written < 0 && errno != EINTR && errno != EAGAIN) {
      ADD_FAILURE() << "typing: " << strerror(errno);
      return;
    } else {
      // The queue is full or the call was interrupted: reading output lets a program blocked on
      // writing go on and take its input.
      pump(5);
    }
  }
}

void VtermTerminal::pump(int timeout_ms) {
  pollfd watch{master_, POLLIN, 0};
  if (poll(&watch, 1, timeout_ms) > 0) read_output();
}

void VtermTerminal::read_output() {
  char chunk[8192];
  for (;;) {
    const ssize_t got = read(master_, chunk, sizeof chunk);
    // Ends on an empty queue as well as on a closed or failed terminal; callers are not told
    // which.
    if (got <= 0) return;
    take(chunk, static_cast<size_t>(got));
  }
}

// The search covers the kept tail plus the new bytes, so a mark split as "[ BRAM" and "TOK -
// press" is counted when its second part arrives.
void VtermTerminal::take(const char* bytes, size_t length) {
  vterm_input_write(vterm_, bytes, length);
  output_.append(bytes, length);
  std::string window = tail_ + std::string(bytes, length);
  for (size_t at = window.find(BANNER_MARK); at != std::string::npos;
       at = window.find(BANNER_MARK, at + 1))
    ++pauses_seen_;
  // One less than the mark's length, as sizeof also counts the final NUL: 18 - 2 = 16 for 17
  // characters. A longer tail could hold a whole mark and count it twice.
  const size_t keep = sizeof BANNER_MARK - 2;
  tail_ = window.size() > keep ? window.substr(window.size() - keep) : window;
}

// Pending output is drawn first to keep the order. These bytes bypass take(), so they enter
// neither output() nor the banner count.
void VtermTerminal::show(const std::string& bytes) {
  if (master_ >= 0) read_output();
  vterm_input_write(vterm_, bytes.data(), bytes.size());
}

void VtermTerminal::resize(int rows, int columns) {
  // What was written for the old size is drawn at that size before the emulator changes.
  read_output();
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vterm_, rows, columns);
  const winsize size = window(rows, columns);
  ioctl(master_, TIOCSWINSZ, &size);
}

void VtermTerminal::hang_up() {
  // Output still queued would be lost with the close; the screen can be queried afterwards.
  read_output();
  close(master_);
  master_ = -1;
}

// A wide character fills two cells but is added once, so a row of 80 columns holding one gives 79
// characters.
std::string VtermTerminal::row(int row) const {
  std::string text;
  for (int column = 0; column < columns_; ++column) {
    const VTermScreenCell cell = cell_at(vterm_, row, column);
    if (cell.chars[0] == static_cast<uint32_t>(-1)) continue;  // right half of a wide one
    append_utf8(text, cell.chars[0] == 0 ? ' ' : cell.chars[0]);
    // The marks combined with it.
    for (int i = 1; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
      append_utf8(text, cell.chars[i]);
  }
  return text;
}

// Unlike row(), this gives an entry for the right half of a wide character too, so entries match
// columns one to one.
std::string VtermTerminal::row_attributes(int row) const {
  std::string text;
  for (int column = 0; column < columns_; ++column) {
    if (column != 0) text += ' ';
    text += cell_at(vterm_, row, column).attrs.reverse ? "70" : "07";
  }
  return text;
}

bool VtermTerminal::row_has_reverse_video(int row) const {
  for (int column = 0; column < columns_; ++column)
    if (cell_at(vterm_, row, column).attrs.reverse) return true;
  return false;
}

std::string VtermTerminal::rendition_at(int row, int column) const {
  const VTermScreenCell cell = cell_at(vterm_, row, column);
  std::string words;
  if (cell.attrs.bold) words += " bold";
  if (cell.attrs.underline) words += " underline";
  if (cell.attrs.italic) words += " italic";
  if (cell.attrs.reverse) words += " reverse";
  words += colour_word("fg", cell.fg) + colour_word("bg", cell.bg);
  // Drops the first word's leading space: " bold fg1" becomes "bold fg1".
  return words.empty() ? words : words.substr(1);
}

std::vector<std::string> VtermTerminal::screen() const {
  std::vector<std::string> rows;
  for (int r = 0; r < rows_; ++r) rows.push_back(row(r));
  return rows;
}

// Rows are searched one at a time, so text that wraps onto the next row is not found.
bool VtermTerminal::shows(const std::string& text) const {
  for (int r = 0; r < rows_; ++r)
    if (row(r).find(text) != std::string::npos) return true;
  return false;
}

int VtermTerminal::cursor_row() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.row;
}

int VtermTerminal::cursor_column() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.col;
}

// The bars around each row make its trailing blanks visible.
std::string VtermTerminal::dump() const {
  std::string text = "screen (cursor " + std::to_string(cursor_row()) + "," +
                     std::to_string(cursor_column()) + "):\n";
  // Appended piece by piece: g++ 12 takes "literal" + string for an overlap.
  for (int r = 0; r < rows_; ++r) {
    text += '|';
    text += row(r);
    text += "|\n";
  }
  return text;
}
