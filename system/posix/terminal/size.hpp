// The terminal's rows and columns, asked again after each SIGWINCH, and the
// size the page is made for: LINES and COLUMNS, when each is a positive
// decimal number, stand for the terminal's rows and columns there, as
// programs on POSIX take them. The page is laid over the terminal's real
// bottom rows and drawn no wider than either width.
#pragma once

#include "system/posix/state.hpp"

namespace posix {

// At the console's binding: the size, and the BIOS mode's width from it.
void measure_size_at_start();

// For the pager after a pause: says whether the size changed since the BIOS
// mode's width was last taken, and takes it again from the columns if so.
bool take_new_mode_size();

// Asks again if the size changed since the last time; says whether it did.
bool ask_size_if_resized();

// The columns the pause may draw in: no wider than COLUMNS says, and no wider
// than the terminal, whose last column would wrap.
inline int drawn_columns() {
  return state.size.page_columns < state.size.columns ? state.size.page_columns
                                                      : state.size.columns;
}

}  // namespace posix
