#include "system/posix/terminal/size.hpp"

#include <sys/ioctl.h>

#include "system/posix/screen/cursor_follower.hpp"
#include "system/posix/state.hpp"

namespace posix {

void ask_size() {
  state.resized = 0;
  winsize size{};
  const bool known = ioctl(state.tty_out, TIOCGWINSZ, &size) == 0;
  state.rows = known && size.ws_row != 0 ? size.ws_row : BIOS_ROWS;
  state.columns = known && size.ws_col != 0 ? size.ws_col : 80;
  update_plain_column_limit();
}

bool ask_size_if_resized() {
  if (state.resized == 0) return false;
  ask_size();
  return true;
}

}  // namespace posix
