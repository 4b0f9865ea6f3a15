// The pager's one state record, its fixed values and the verdicts its
// routines pass between them.
#pragma once

#include <stdint.h>

namespace pager {

inline constexpr uint8_t PAGE_LENGTH = 25;
// With 1, a byte that fills the page would fill it again when taken again.
inline constexpr uint8_t MIN_PAGE_LENGTH = 2;
inline constexpr uint16_t READ_BLOCK_SIZE = 512;
// The banner's row on a screen of 25 rows, and on one lower than that,
// which shows the bottom rows of a 25-row screen.
inline constexpr uint8_t STATUS_ROW = 24;
inline constexpr uint8_t BANNER_LENGTH = 78;
inline constexpr uint8_t BAR_LENGTH = 77;
inline constexpr uint8_t BAR_ATTRIBUTE = 0x70;
inline constexpr uint8_t NORMAL_ATTRIBUTE = 0x07;
inline constexpr uint8_t MIN_DOS_MAJOR = 2;
inline constexpr uint8_t VIDEO_PAGE = 0;
// The operands' text is taken to at most 125 bytes, which leaves room in
// the tail for a CR LF after the last name; a tail typed at the prompt is
// shorter. At most 63 names fit.
inline constexpr uint8_t COMMAND_TEXT_MOST = 125;
inline constexpr uint8_t MOST_FILES = 63;

// Bytes with a meaning of their own.
inline constexpr uint8_t BEL = 0x07;
inline constexpr uint8_t BS = 0x08;
inline constexpr uint8_t TAB = 0x09;
inline constexpr uint8_t LF = 0x0A;
inline constexpr uint8_t FF = 0x0C;
inline constexpr uint8_t CR = 0x0D;
inline constexpr uint8_t CTRL_Z = 0x1A;
inline constexpr uint8_t CTRL_C = 0x03;
// Shown as a glyph, as the other controls are; it opens each colour change.
inline constexpr uint8_t ESC = 0x1B;
inline constexpr uint8_t FIRST_PRINTABLE = 0x20;

struct PagerState {
  uint8_t line_count;    // current line of the page, from 1; the page is full at page_length
  uint8_t column;        // own count of the place on the line, modulo 256, not the cursor
  uint8_t page_length;   // line_count at which the banner is shown
  uint8_t screen_width;  // character columns of the video mode, as last measured
  uint8_t status_row;    // the banner's: the bottom row of a screen of 25 rows or more
  // The data's handles. [0], the input handle, is the one read: the
  // duplicate of the inherited standard input, or the file named first,
  // whose place each next file named takes in turn from its own. After the
  // last, 0, which is the console's and never the data's.
  uint16_t input_handles[MOST_FILES + 1];
  uint8_t file_index;  // the file being read, from 0
  // Each name in the command tail, in place; after the last, none.
  uint8_t* names[MOST_FILES + 1];
  // The block last read, and a byte past it for printable_run's stop.
  uint8_t input_buffer[READ_BLOCK_SIZE + 1];
};

// Zero-initialised so that the buffer takes no room in a .COM image, and
// zero at the program's start, as DOS gives no .bss: BRAMTOK.COM clears it,
// and a runner on the simulated PC clears it before each run. The other
// start values are set by start_up.
extern PagerState pager_state;

enum class ByteVerdict : uint8_t { Write, Drop };
enum class PageVerdict : uint8_t { Next, Again };

// Keeps line_count and column for one byte and says whether it is shown.
ByteVerdict account_byte(uint8_t byte);

// Counts the printable bytes and ESCs of input_buffer from `position` on,
// at most `left`, that close no line: they only move the column on. Gives
// how many.
uint_fast16_t printable_run(uint_fast16_t position, uint_fast16_t left);

// After a byte was shown: pauses with the banner when the page is full and
// says whether the byte is to be taken again on the new page.
PageVerdict page_check(uint8_t byte);

}  // namespace pager
