#include "pager/page_loop.hpp"
#include "pager/pager_state.hpp"
#include "pager/screen_size.hpp"
#include "pager/texts.hpp"
#include "system/bios.hpp"
#include "system/dos.hpp"

namespace pager {

namespace {

// The bar first, then the text over it character by character, so column 0
// keeps its attribute; the cursor rests after the last character.
void show_banner() {
  bios::set_cursor(VIDEO_PAGE, pager_state.status_row, 1);
  bios::write_char_attr(VIDEO_PAGE, ' ', BAR_ATTRIBUTE, BAR_LENGTH);
  bios::set_cursor(VIDEO_PAGE, pager_state.status_row, 0);
  bios::write_char_run(VIDEO_PAGE, pager_state.status_row, 0, PAUSE_BANNER, BANNER_LENGTH);
}

// Leaves the cursor at the start of the blank row, where the next page begins.
void clear_banner() {
  bios::set_cursor(VIDEO_PAGE, pager_state.status_row, 0);
  bios::write_char_attr(VIDEO_PAGE, ' ', NORMAL_ATTRIBUTE, BANNER_LENGTH);
}

// A console read that hands Ctrl-C over rather than acting on it (DOSBox's):
// the program ends as DOS would have ended it, with ^C on a line of its own.
[[noreturn, gnu::cold]] void end_by_ctrl_c() {
  dos::display_output('^');
  dos::display_output('C');
  dos::display_output(CR);
  dos::display_output(LF);
  terminate(1);
}

// Once a page: cold, so that the byte loop is laid out around it. Not kept
// out of line: a call the compiler cannot see into would make it keep the
// counters in memory for every byte.
[[gnu::cold]] void pause() {
  show_banner();
  // Ctrl-C here ends the program through DOS, where DOS acts on it.
  if (dos::flush_and_read_key() == CTRL_C) end_by_ctrl_c();
  clear_banner();
}

}  // namespace

PageVerdict page_check(uint8_t byte) {
  if (pager_state.line_count < pager_state.page_length) return PageVerdict::Next;
  // Before the pause, whose Ctrl-C end would otherwise have to keep the old
  // counts through the banner's calls.
  pager_state.column = 0;
  pager_state.line_count = 1;
  pause();
  // The next page is counted at the size the screen has now; the one just
  // shown was counted at the old one.
  if (bios::screen_resized()) measure_screen();
  return byte == LF ? PageVerdict::Next : PageVerdict::Again;
}

}  // namespace pager
