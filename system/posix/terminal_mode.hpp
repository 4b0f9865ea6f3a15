// The terminal's settings: taken as found when the console is opened, our
// own applied for the run, and put back on every way out. Everything here
// is safe to call from a signal handler.
#pragma once

#include "system/posix/posix_state.hpp"

namespace posix {

// Remembers the settings of the freshly opened console as found.
void save_found_mode(int tty);

// Makes `mode` the one wanted for the run and applies it.
void enter_mode(TerminalMode mode);

// Applies the wanted mode again, after a stop or anything else that reset it.
void reapply_mode();

// Puts the terminal settings and the data's file status flags back as they
// were found. Doing it twice does no harm.
void restore_terminal();

// Clears O_NONBLOCK on the data's descriptor, which the caller's shell shares,
// so that reads wait; restore_terminal puts the flags back.
void make_input_blocking(int fd);

}  // namespace posix
