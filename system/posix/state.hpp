// The POSIX layer's one state record: everything the DOS services and the
// BIOS video operations keep between calls, in one place. It is made of
// parts, each written by one file only (named above it); any file may read
// any part.
#pragma once

#include <signal.h>
#include <stddef.h>
#include <stdint.h>
#include <termios.h>

#include "system/text_filter/text_filter.hpp"

namespace posix {

// The BIOS screen has 25 rows; its columns are counted in a byte.
inline constexpr int BIOS_ROWS = 25;
inline constexpr int BIOS_COLUMNS = 256;
// Holds everything one input block can produce (512 bytes, doubled when
// each is a bare line feed) plus a pause, so a block costs one write.
inline constexpr size_t OUTPUT_CAPACITY = 4096;
// The data is read in large pieces and handed to the pager 512 bytes at a
// time: a pipe or a terminal still gives what it has, a file costs fewer
// system calls.
inline constexpr size_t READ_STAGE_SIZE = 64 * 1024;
inline constexpr int UNKNOWN = -1;

enum class TerminalMode : sig_atomic_t {
  AsFound,    // the settings the program found; nothing of its own applied
  KeyWait,    // no echo, one byte at a time, signal keys on: the mode of the run
  LineInput,  // lines with echo, as the DOS console reads them: while data is typed
};

enum class Rendition : uint8_t { Unknown, Default, Reverse };

// Written by terminal/mode.cpp: the terminal, its settings and the data's
// file status flags, which go back with them. The signal handlers read
// this part: its fields are sig_atomic_t, but found_mode, written only
// while those handlers are held, and plain, written before they are
// installed.
struct TerminalPart {
  volatile sig_atomic_t in = UNKNOWN;     // the console opened for reading (0 once bound)
  volatile sig_atomic_t out = UNKNOWN;    // the console opened for writing (1 once bound)
  volatile sig_atomic_t found_saved = 0;  // found_mode holds the settings as found
  termios found_mode{};                   // the terminal's settings at start
  volatile TerminalMode applied = TerminalMode::AsFound;  // the settings in force now
  volatile TerminalMode wanted = TerminalMode::AsFound;   // what is put back after a stop
  bool line_feed_returns = true;  // the terminal's output turns LF into CR LF (OPOST, ONLCR)
  bool plain = false;             // TERM names no terminal type: no escape sequence is sent
  volatile sig_atomic_t handed_back = 0;  // the terminal is left for the end: no mode applies again
  volatile sig_atomic_t found_input_flags = UNKNOWN;  // the data's file status flags as found,
                                                      // while changed
};

// Written by terminal/cursor_report.cpp: the terminal's answers to cursor
// position requests.
struct ReportsPart {
  int owed = 0;  // requests whose answer did not come in time, and may come later
};

// Written by terminal/device.cpp: the terminal to page on where there is no
// controlling terminal.
struct DevicePart {
  int stand_in = UNKNOWN;           // a duplicate of standard output or error, a terminal
  bool paging_on_stand_in = false;  // the console was opened on it
};

// Written by terminal/size.cpp: the terminal's size, and the one the page
// is made for, which LINES and COLUMNS may set.
struct SizePart {
  int rows = BIOS_ROWS;       // terminal rows, as last asked
  int columns = 80;           // terminal columns, as last asked
  int page_rows = BIOS_ROWS;  // LINES, or the terminal's rows
  int page_columns = 80;      // COLUMNS, or the terminal's columns
  uint8_t screen_width = 80;  // the BIOS mode's columns, taken at start and after a resize
  bool mode_behind = false;   // the size changed since screen_width was taken
};

// Written by ending/notes.cpp (and its header): what the signal handlers
// noted for the main flow, and the pipe down which they wake the key wait.
struct NotesPart {
  volatile sig_atomic_t resized = 0;    // SIGWINCH came since the size was asked
  volatile sig_atomic_t continues = 0;  // SIGCONTs so far: a key wait that sees more redraws
  volatile sig_atomic_t wake_writing = UNKNOWN;  // the pipe's end the handlers write to
  int wake_reading = UNKNOWN;                    // the end the key wait polls
  bool no_wake_up = false;  // no pipe could be had: the wait holds the signals instead
};

// Written by data/input_files.cpp: where the data comes from.
struct DataPart {
  volatile sig_atomic_t fd = UNKNOWN;  // a duplicate of standard input, or the current file;
                                       // read by the signal handlers
  bool is_terminal = false;            // the data is typed at the terminal itself
  bool never_waits = false;            // a regular file: reading it waits for no one
  char** file_names = nullptr;   // the files named on the command line, "-" for standard input
  int file_count = 0;            // how many; none: standard input alone
  int current_file = UNKNOWN;    // the one being read, an index into file_names
  int standard_input = UNKNOWN;  // the inherited standard input, kept for "-" among the files
};

// Written by data/read_stage.cpp: the data read ahead, and the line-end
// translation.
struct StagePart {
  uint8_t bytes[READ_STAGE_SIZE];  // read but not yet handed to the caller
  size_t begin = 0;                // next byte of `bytes` to hand over
  size_t end = 0;                  // one past the last byte read into `bytes`
  bool previous_was_cr = false;    // the last byte handed over was a CR, maybe a block ago
  bool line_feed_owed = false;     // a CR was handed over for a bare LF, the LF not yet
};

// Written by screen/output.cpp (and its header): display output not yet
// written.
inline constexpr size_t RECENT_OUTPUT_SIZE = 16;
struct OutputPart {
  char bytes[OUTPUT_CAPACITY];      // for the terminal, not yet written
  size_t length = 0;                // bytes used in `bytes`
  uint64_t written = 0;             // bytes the flushes wrote so far
  char recent[RECENT_OUTPUT_SIZE];  // the last bytes written, the latest last
  size_t recent_length = 0;         // bytes used in `recent`
  unsigned long flushes = 0;        // times `bytes` was written out and emptied
};

// Written by screen/text.cpp: the text on its way to the terminal, and
// whether a pause is on. The signal handlers read link_open.
inline constexpr size_t CLUSTER_SIZE = 16;
struct TextPart {
  // The text as the terminal reads it: the sequence held back until it is
  // whole, and the character the last byte is part of.
  text_filter::TextFilter filter;
  volatile sig_atomic_t pausing = 0;  // video operations ran since the last text
  uint64_t text_began = 0;            // the output's position when the text last came after a pause
  uint8_t cluster[CLUSTER_SIZE] = {};  // at a pause: the character before the one that comes
  uint8_t cluster_length = 0;          // again, with its marks; sent again before a mark
  bool page_starting = false;          // the new page's first character is still to come
  // Where in the output the text's sequences last sent one after another
  // began and ended: the character before a pause is looked for before them.
  uint64_t sequences_began = 0;
  uint64_t sequences_ended = 0;
  uint8_t link[text_filter::STRING_LIMIT];  // the hyperlink the text opened, as it came
  size_t link_length = 0;                   // 0: none open
  volatile sig_atomic_t link_open = 0;      // it is open on the terminal (closed at a pause)
};

// Written by screen/text_rendition.cpp (and its header): the graphic rendition the text
// chose, to be put back after a pause, whose banner sets its own.
inline constexpr size_t RENDITION_SIZE = 96;
struct TextRenditionPart {
  char parameters[RENDITION_SIZE];  // the SGR parameters since the text's last reset, by ';'
  size_t length = 0;                // bytes used in `parameters`; 0: the default rendition
  char untaken[RENDITION_SIZE];     // the parameters of the SGRs since, not yet taken into
  size_t untaken_length = 0;        // `parameters`, each ended by 'm'; bytes used in `untaken`
};

// Written by screen/cursor_follower.cpp (and its header): where the
// terminal's cursor is, as followed from what was sent. The signal handlers
// read flushed_column and continues_seen.
struct CursorPart {
  volatile sig_atomic_t column = 0;  // UNKNOWN, or the column; == columns: a wrap held back
  // The column as the output last written left it, UNKNOWN while a write
  // is on its way: where the cursor stands if what is gathered is dropped.
  volatile sig_atomic_t flushed_column = 0;
  volatile sig_atomic_t continues_seen = 0;  // the SIGCONTs the column takes into account
  int row = UNKNOWN;                         // the row, known only after a cursor move of our own
  // A printable ASCII byte moves the cursor one column right, and goes out
  // as it is, while the column is below this: the columns when no sequence
  // or character is open or held, text was the last output and the page's
  // first character has come, else 0.
  // Kept by the slow path, so the common one tests one thing.
  int plain_column_limit = 0;
};

// The bytes that drew one row's changed cells and settled the cursor, kept
// with all they depended on, so that the same drawing from the same start is
// sent again as it is: a pause draws the same banner every time.
inline constexpr size_t DRAWING_CAPACITY = 400;
struct Drawing {
  int row = UNKNOWN;                               // the BIOS row drawn; UNKNOWN: none kept
  int begin = 0;                                   // its changed cells, begin to end
  int end = 0;                                     //
  uint8_t characters[BIOS_COLUMNS];                // their contents, from [0] for `begin`
  uint8_t attributes[BIOS_COLUMNS];                //
  int bios_row = 0;                                // the BIOS cursor, where the cursor was settled
  int bios_column = 0;                             //
  int rows = 0;                                    // the terminal's rows and the columns drawn
  int columns = 0;                                 //
  int cursor_row = 0;                              // the followed cursor before and after
  int cursor_column = 0;                           //
  int cursor_row_after = 0;                        //
  int cursor_column_after = 0;                     //
  Rendition rendition = Rendition::Unknown;        // the rendition before and after
  Rendition rendition_after = Rendition::Unknown;  //
  char bytes[DRAWING_CAPACITY];                    // what was sent
  size_t length = 0;                               // bytes used in `bytes`
};

// Written by screen/cells.cpp: the BIOS screen.
struct CellsPart {
  int row = 0;  // the BIOS cursor
  int column = 0;
  // What the video operations wrote, the characters and the attributes
  // apart: a bar or a row of text is then one copy.
  uint8_t characters[BIOS_ROWS][BIOS_COLUMNS];
  uint8_t attributes[BIOS_ROWS][BIOS_COLUMNS];
  int written_end[BIOS_ROWS];  // one past the last column they wrote, per row
  int dirty_begin[BIOS_ROWS];  // the columns written since the terminal was last drawn
  int dirty_end[BIOS_ROWS];    // (begin == end: none)
  uint32_t dirty_rows = 0;     // a bit for each row with such columns, row 0 the lowest
  Rendition rendition = Rendition::Unknown;  // the graphic rendition last set
  Drawing drawings[2];   // the last two drawings of one row: the banner, and its clearing
  int next_drawing = 0;  // the one replaced next
};

// Written by screen/plain_terminal.cpp: a plain terminal's banner.
struct PlainPart {
  bool line_open = false;  // the banner is on the terminal as a line of text not yet ended
};

// Written by ending/failure.cpp.
struct FailurePart {
  char diagnosis[200];  // the reason for a failure the pager is about to report, or empty
};

struct PosixState {
  TerminalPart terminal;
  DevicePart device;
  SizePart size;
  ReportsPart reports;
  NotesPart notes;
  DataPart data;
  StagePart stage;
  OutputPart output;
  TextPart text;
  CursorPart cursor;
  TextRenditionPart rendition;
  CellsPart screen;
  PlainPart plain;
  FailurePart failure;
};

extern PosixState state;

}  // namespace posix
