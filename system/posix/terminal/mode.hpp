// The terminal's settings: taken as found when the console is opened, our
// own applied for the run, and put back on every way out. Only the main
// flow applies a mode; restore_terminal and make_input_blocking are safe in
// a signal handler.
#pragma once

#include "system/posix/state.hpp"

namespace posix {

// Remembers the settings of the freshly opened console as found.
void save_found_mode(int tty);

// Makes `mode` the one wanted for the run and applies it.
void enter_mode(TerminalMode mode);

// A job in the background stops by SIGTTOU, as the terminal stops one that
// changes its settings, until the shell brings it to the foreground. Where
// SIGTTOU cannot stop it (ignored, blocked, or an orphaned group) it goes on.
void wait_for_foreground();

// After a stop: in the foreground again, the wanted mode is applied again
// and the data made blocking again. Also what enter_mode applies with.
void take_terminal_back();

// Puts the terminal settings and the data's file status flags back as they
// were found. Doing it twice does no harm.
void restore_terminal();

// Clears O_NONBLOCK on the data's descriptor, which the caller's shell shares,
// so that reads wait; restore_terminal puts the flags back.
void make_input_blocking(int fd);

}  // namespace posix
