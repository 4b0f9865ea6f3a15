// A pseudo-terminal whose screen libvterm draws: what a person at a terminal
// of that size would see of everything written to it.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

struct VTerm;

class VtermTerminal {
 public:
  VtermTerminal(int rows, int columns);
  ~VtermTerminal();
  VtermTerminal(const VtermTerminal&) = delete;
  VtermTerminal& operator=(const VtermTerminal&) = delete;

  bool opened() const { return master_ >= 0; }
  // The side programs read and write; its owner closes it once they have it.
  int program_side() const { return slave_; }
  void close_program_side();
  // In a process just forked to run a program on the terminal: a session of
  // its own whose controlling terminal this is, on the standard streams,
  // with no other descriptor left open.
  void become_controlling_terminal() const;
  // The side the terminal reads and types on: -1 once it has hung up.
  int terminal_side() const { return master_; }

  // The terminal reports 0 by 0, as some serial lines do; its screen keeps
  // its size.
  void report_no_size();
  // The terminal leaves unanswered what programs ask it (a cursor position
  // report, for one).
  void stop_answering();

  // Keys typed at the terminal; while its input queue is full, the terminal
  // goes on reading the output, as a real one does.
  void type(const std::string& keys);
  // Waits up to `timeout_ms` for output, then shows all there is.
  void pump(int timeout_ms);
  // Shows all the output there is, without waiting.
  void read_output();
  // Shows `bytes` as if written to the terminal by another program, the
  // shell for instance.
  void show(const std::string& bytes);
  // The window is resized: the screen, and the size programs are told.
  void resize(int rows, int columns);
  // The terminal goes away, as when its window is closed.
  void hang_up();

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // The banners shown so far, counted in the output.
  int pauses_seen() const { return pauses_seen_; }
  const std::string& output() const { return output_; }  // every byte shown

  std::string row(int row) const;             // the row's cells as UTF-8, blanks as spaces
  std::string row_attributes(int row) const;  // "07 70 ..." per cell, 70 for reverse video
  bool row_has_reverse_video(int row) const;
  // The cell's rendition as words: "bold", "underline", "italic", "reverse",
  // "fg1" or "bg4" for a palette colour, "fg#rrggbb" for another; "" by default.
  std::string rendition_at(int row, int column) const;
  std::vector<std::string> screen() const;
  bool shows(const std::string& text) const;  // somewhere on the screen
  int cursor_row() const;
  int cursor_column() const;
  bool cursor_visible() const { return cursor_visible_; }
  // The screen and the cursor, for a failure's message.
  std::string dump() const;

 private:
  void take(const char* bytes, size_t length);

  int rows_;
  int columns_;
  int master_ = -1;
  int slave_ = -1;
  VTerm* vterm_ = nullptr;
  std::string tail_;  // the end of the output, to find banners split between reads
  std::string output_;
  int pauses_seen_ = 0;
  bool cursor_visible_ = true;  // as the terminal's last DECTCEM left it
};
