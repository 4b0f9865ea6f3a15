#include "system/posix/terminal/size.hpp"

#include <sys/ioctl.h>

#include "system/posix/ending/notes.hpp"
#include "system/posix/state.hpp"

namespace posix {

namespace {

// A terminal that cannot say counts as 80 by 25.
void ask_size() {
  winsize size{};
  const bool known = ioctl(state.terminal.out, TIOCGWINSZ, &size) == 0;
  state.size.rows = known && size.ws_row != 0 ? size.ws_row : BIOS_ROWS;
  state.size.columns = known && size.ws_col != 0 ? size.ws_col : 80;
}

}  // namespace

void measure_size_at_start() {
  take_resize_note();
  ask_size();
  state.size.screen_width =
      static_cast<uint8_t>(state.size.columns > 255 ? 255 : state.size.columns);
}

bool ask_size_if_resized() {
  if (!take_resize_note()) return false;
  ask_size();
  return true;
}

}  // namespace posix
